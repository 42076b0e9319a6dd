// levmap: a level's map shown layer by layer, moved, zoomed and dragged by
// keys and mouse until Esc.
#include "companions/levmap/levmap.hpp"

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "companions/level_files.hpp"
#include "companions/levmap/editor.hpp"
#include "companions/levmap/map.hpp"
#include "level/model.hpp"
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
constexpr long kMaxLevelBytes = level::kMaxLevelFileBytes;
constexpr int kPollMs = 10;

// The file's name without its directory, for the questions.
std::string base_name(const std::string& path) {
    const std::string::size_type cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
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

void run(Map& map, const std::string& why) {
    for (;;) {
        map.draw();
        if (!why.empty()) {
            // Why the level is only shown, over the map's last rows.
            const int y = bgi::getmaxy() - kBottomRows - 10;
            bgi::setcolor(0);
            for (int r = y - 2; r <= y + 9; ++r) bgi::line(0, r, bgi::getmaxx(), r);
            bgi::setcolor(14);
            bgi::outtextxy(4, y,
                           why.substr(0, static_cast<std::size_t>(bgi::getmaxx() / 8 - 1)).c_str());
        }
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
    // --view anywhere on the line: shown, not edited.
    bool view = false;
    std::vector<const char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--view")
            view = true;
        else
            args.push_back(argv[i]);
    }
    viewer::Viewed file;
    if (int code = viewer::start_viewer({"LEVMAP", "LEVMAP v 1.00 BRELK for Linux, level map",
                                         "Usage is  LEVMAP [--view] levfile", kMaxLevelBytes},
                                        false, static_cast<int>(args.size()), args.data(), file))
        return code;
    const std::string& name = file.name;
    companions::LevelFiles files;
    files.lev_name = name;
    files.o_name = companions::beside(name, ".O");
    files.inf_name = companions::beside(name, ".INF");
    files.lev = std::move(file.bytes);
    // What keeps the level from being edited: --view, a file beside it that
    // cannot be read whole, or a line the model cannot place.
    std::string why;
    for (auto [n, bytes, has] : {std::tuple{&files.o_name, &files.o, &files.has_o},
                                 std::tuple{&files.inf_name, &files.inf, &files.has_inf}}) {
        switch (companions::read_level_file(*n, *bytes)) {
            case companions::FileRead::kRead:
                *has = true;
                break;
            case companions::FileRead::kMissing:
                break;
            case companions::FileRead::kTooLarge:
                if (why.empty()) why = "Read-only: " + base_name(*n) + " is too large";
                break;
            case companions::FileRead::kUnreadable:
                if (why.empty()) why = "Read-only: " + base_name(*n) + " cannot be read";
                break;
        }
    }
    level::Model model = companions::model_of(files);
    if (why.empty() && !model.whole) why = "Read-only: " + model.reason;
    const bool edit = !view && why.empty();

    if (int code = viewer::start_graphics(file.settings)) return code;
    InitMouseDriver();
    mouse::set_wheel_keys('+', '-');  // the wheel zooms as + and - do
    ShowMousePointer();
    if (edit) {
        MapEditor editor(model, {files.lev_name, files.o_name, files.inf_name, base_name(name)});
        editor.run();
    } else {
        // Shown as read: damaged lines left out and counted.
        const level::Lev lev = level::read_lev(files.lev);
        const level::Objects objects =
            files.has_o ? level::read_objects(files.o) : level::Objects{};
        const std::string title = lev.name.empty() ? name : lev.name;
        Map map(lev, objects, title);
        run(map, why);
    }
    HideMousePointer();
    viewer::end_graphics();
    return 0;
}

}  // namespace levmap
