// objlook: a 3D object turned, zoomed and flipped by keys and mouse until Esc.
#include "companions/objlook/objlook.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "companions/objlook/render.hpp"
#include "companions/objlook/screen.hpp"
#include "model/model.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/mouse/mouse.hpp"
#include "toolkit/mouse.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/viewer.hpp"

namespace objlook {
namespace {

// Reads a 3D object with its textures and palette, then shows it until Esc. objlook_main returns
// early on a bad command line, object or palette, builds one Scene, and hands it to a Viewer. The
// Viewer loops: draw the view, wait for a key, change the view. A mouse press enters a loop of its
// own in drag, which redraws as the mouse moves and then falls back to the key loop.
constexpr double kTurn = 15;  // degrees a key press
constexpr double kZoom = 1.25;
constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 64;
// Degrees a pixel of mouse drag.
constexpr double kDragTurn = 0.5;
constexpr int kPollMs = 10;
constexpr long kMaxObjectBytes = 16L << 20;
constexpr std::size_t kTextSize = 100;
// The game's objects hold some hundred polygons. Each may cover the whole
// screen, so that their number bounds the time of a redraw.
constexpr std::size_t kMaxPolygons = 32768;

// Model and scene are held by reference, so both must outlive the viewer. The pixel, column and
// depth buffers are members so that they are kept from one redraw to the next.
struct Viewer {
    const model::Model& model;
    const Scene& scene;
    std::string name;
    View view;
    bool info = false;
    std::vector<std::uint8_t> pixels, columns;
    std::vector<float> depth;

    void draw() {
        // getmaxx and getmaxy give the last coordinate, so 639 means a width of 640.
        const int w = bgi::getmaxx() + 1, h = bgi::getmaxy() + 1;
        scene.render(view, w, h, pixels, depth);
        show(pixels, w, h, columns);
        if (info) {
            char text[kTextSize];
            bgi::setcolor(255);
            // snprintf cuts a long name to 99 characters and the closing zero.
            std::snprintf(text, sizeof text, "%s", name.c_str());
            bgi::outtextxy(4, 4, text);
            std::snprintf(text, sizeof text, "%s  Objects %zu  Vertices %zu  Polygons %zu%s%s",
                          model.name.empty() ? "-" : model.name.c_str(), model.objects.size(),
                          model.vertex_count(), model.polygon_count(),
                          view.flip_y ? "  Y flipped" : "", view.wireframe ? "  Wireframe" : "");
            bgi::outtextxy(4, 13, text);
            bgi::outtextxy(4, h - 12,
                           "Arrows/mouse turn  +/- zoom  W wireframe  Y flip  I info  Esc end");
        }
        // Comes last, so that the picture and the text over it appear together.
        bgi::present();
    }

    // fmod keeps the sign: 350 + 15 becomes 5, and -350 - 15 becomes -5. The angles thus stay
    // between -360 and 360 however long the object is turned.
    void turn(double yaw, double pitch) {
        view.yaw = std::fmod(view.yaw + yaw, 360.0);
        view.pitch = std::fmod(view.pitch + pitch, 360.0);
    }
    // At a limit further steps change nothing, so one step back acts at once: from 64 to 51.2.
    void zoom(double f) { view.zoom = std::min(kMaxZoom, std::max(kMinZoom, view.zoom * f)); }

    // While the left button is held, the object follows the mouse.
    void drag() {
        int last_x = 0, last_y = 0, buttons = 0;
        GetMousePos(&last_x, &last_y);
        // Discards releases counted before this drag; an old one would end the loop on its first
        // pass.
        mouse::read_releases(0, nullptr, nullptr);
        for (GetMouseButtons(&buttons); buttons & 1; GetMouseButtons(&buttons)) {
            keyboard::wait_for_key(kPollMs);
            int x = 0, y = 0;
            const bool released = mouse::read_releases(0, &x, &y) > 0;
            // After a release the point where it happened is used, so the last movement still
            // turns the object before the loop ends.
            if (!released) GetMousePos(&x, &y);
            if (x != last_x || y != last_y) {
                // 10 pixels to the right give 5 degrees of yaw.
                turn((x - last_x) * kDragTurn, (y - last_y) * kDragTurn);
                draw();
            }
            last_x = x, last_y = y;
            // A key also ends the drag; it is not read here, but left for getVK in run.
            if (released || keyboard::kbhit()) break;
        }
    }

    void run() {
        for (;;) {
            draw();
            const int key = getVK();
            switch (key) {
                case vk::Esc:
                    return;
                case vk::Left:
                    turn(-kTurn, 0);
                    break;
                case vk::Right:
                    turn(kTurn, 0);
                    break;
                case vk::Up:
                    turn(0, -kTurn);
                    break;
                case vk::Down:
                    turn(0, kTurn);
                    break;
                case '+':
                case '=':
                    zoom(kZoom);
                    break;
                case '-':
                    zoom(1 / kZoom);
                    break;
                case 'w':
                case 'W':
                    view.wireframe = !view.wireframe;
                    break;
                case 'y':
                case 'Y':
                    view.flip_y = !view.flip_y;
                    break;
                case 'i':
                case 'I':
                    info = !info;
                    break;
                case vk::Home:
                    // Angles and zoom return to their defaults, while flip and wireframe are
                    // carried over.
                    view = View{.flip_y = view.flip_y, .wireframe = view.wireframe};
                    break;
                default:
                    // Takes the offsets 1, 3, 5 and 7, those with bit 0 set, the bit drag tests
                    // for the left button.
                    if (key > vk::Mouse && key <= vk::Mouse + 7 && ((key - vk::Mouse) & 1)) drag();
                    break;
            }
        }
    }
};

}  // namespace

int objlook_main(int argc, const char* const* argv) {
    viewer::Viewed file;
    if (int code =
            viewer::start_viewer({"OBJLOOK", "OBJLOOK v 1.00 BRELK for Linux, 3D object viewer",
                                  "Usage is  OBJLOOK 3dofile [palfile]", kMaxObjectBytes},
                                 true, argc, argv, file))
        return code;
    model::Model m;
    if (std::string why = model::read_3do(file.bytes, m); !why.empty())
        return viewer::report_damaged(file.name, "a 3D object", why);
    // Exactly 32768 polygons still pass.
    if (m.polygon_count() > kMaxPolygons)
        return viewer::report_damaged(file.name, "a 3D object OBJLOOK draws",
                                      std::to_string(m.polygon_count()) + " polygons, more than " +
                                          std::to_string(kMaxPolygons));
    file.bytes.clear();
    // The textures found: beside the object, else in BRELK's textures directory.
    std::vector<model::Image> images(m.textures.size());
    const std::string dir = model::directory_of(file.name);
    // images runs parallel to m.textures: a texture not found leaves a default image in its place,
    // so the indices still match.
    for (std::size_t i = 0; i < m.textures.size(); ++i) {
        const std::string found = model::find_texture(m.textures[i], dir);
        if (!found.empty()) model::read_bm(found, images[i]);
    }
    texture::Palette palette;
    if (int code = viewer::start_with_palette(file.settings, palette)) return code;
    const Scene scene(m, images, palette);
    InitMouseDriver();
    mouse::set_wheel_keys('+', '-');  // the wheel zooms as + and - do
    ShowMousePointer();
    // The values follow the order of Viewer's fields, so a field added in the middle must be added
    // here too.
    Viewer v{m, scene, file.name, {}, false, {}, {}, {}};
    v.run();
    HideMousePointer();
    viewer::end_graphics();
    return 0;
}

}  // namespace objlook
