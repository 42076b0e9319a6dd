// levmap: a level's map shown layer by layer, moved, zoomed and dragged by
// keys and mouse until Esc.
#include "companions/levmap/levmap.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "companions/levmap/map.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/mouse/mouse.hpp"
#include "toolkit/mouse.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/viewer.hpp"

namespace levmap {
namespace {

constexpr double kZoom = 1.25;
// The game's levels are well below a megabyte; this bounds what the lists
// of a hostile file can take.
constexpr long kMaxLevelBytes = 8L << 20;
constexpr int kPollMs = 10;

// The .O beside the level: the name with its extension replaced.
std::string objects_name(const std::string& lev) {
    const std::string::size_type cut = lev.find_last_of("./\\");
    const std::string base = cut != std::string::npos && lev[cut] == '.' ? lev.substr(0, cut) : lev;
    return base + ".O";
}

// A press of the left button selects the sector under the pointer; while
// the button is held the map follows the mouse. The drag ends where the
// button was released, even when it was pressed again since the last look:
// the new press is a press of its own.
void drag(Map& map) {
    int x0 = 0, y0 = 0, buttons = 0;
    GetMousePos(&x0, &y0);
    mouse::read_releases(0, nullptr, nullptr);
    map.select_at(x0, y0);
    map.draw();
    bgi::present();
    int last_x = x0, last_y = y0;
    for (GetMouseButtons(&buttons); buttons & 1; GetMouseButtons(&buttons)) {
        keyboard::wait_for_key(kPollMs);
        int x = 0, y = 0;
        const bool released = mouse::read_releases(0, &x, &y) > 0;
        if (!released) GetMousePos(&x, &y);
        if (x != last_x || y != last_y) {
            map.pan(last_x - x, last_y - y);
            map.draw();
            bgi::present();
        }
        last_x = x, last_y = y;
        if (released || keyboard::kbhit()) break;
    }
}

void run(Map& map) {
    for (;;) {
        map.draw();
        const int w = bgi::getmaxx() + 1, h = bgi::getmaxy() + 1;
        const int key = getVK();
        switch (key) {
            case vk::Esc:
                return;
            case vk::Left:
                map.pan(-w / 8.0, 0);
                break;
            case vk::Right:
                map.pan(w / 8.0, 0);
                break;
            case vk::Up:
                map.pan(0, -h / 8.0);
                break;
            case vk::Down:
                map.pan(0, h / 8.0);
                break;
            case '+':
            case '=':
                map.zoom(kZoom);
                break;
            case '-':
                map.zoom(1 / kZoom);
                break;
            case vk::PgUp:
                map.change_layer(1);
                break;
            case vk::PgDn:
                map.change_layer(-1);
                break;
            case vk::Tab:
                map.next_sector();
                break;
            case vk::Home:
                map.fit();
                break;
            default:
                if (key > vk::Mouse && key <= vk::Mouse + 7 && ((key - vk::Mouse) & 1)) drag(map);
                break;
        }
    }
}

}  // namespace

int levmap_main(int argc, const char* const* argv) {
    viewer::Viewed file;
    if (int code = viewer::start_viewer({"LEVMAP", "LEVMAP v 1.00 BRELK for Linux, level map",
                                         "Usage is  LEVMAP levfile", kMaxLevelBytes},
                                        false, argc, argv, file))
        return code;
    const std::string& name = file.name;
    std::vector<std::uint8_t>& bytes = file.bytes;
    level::Lev lev = level::read_lev(bytes);
    level::Objects objects;
    const std::string o = objects_name(name);
    if (dos::exists(o) && dos::read_whole_file(o, bytes, kMaxLevelBytes))
        objects = level::read_objects(bytes);
    bytes.clear();
    const std::string title = lev.name.empty() ? name : lev.name;

    if (int code = viewer::start_graphics(file.settings)) return code;
    InitMouseDriver();
    mouse::set_wheel_keys('+', '-');  // the wheel zooms as + and - do
    ShowMousePointer();
    Map map(std::move(lev), std::move(objects), title);
    run(map);
    HideMousePointer();
    viewer::end_graphics();
    return 0;
}

}  // namespace levmap
