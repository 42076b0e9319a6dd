// sprlook: a WAX sprite's actions played view by view at their frame rate.
#include "companions/sprlook/sprlook.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/names.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/cell_draw.hpp"
#include "viewer/viewer.hpp"

namespace sprlook {
namespace {

using Clock = std::chrono::steady_clock;

// Loads one sprite and shows it in an interactive loop until Esc. sprlook_main reads the file into
// a Wax, starts the graphics with a palette and hands a Player to play, which owns the timing. The
// Player keeps its position as action, view and frame numbers and looks the cell up from them at
// each draw, so keys and clock both work by moving those numbers. It borrows the Wax by reference,
// so the Wax must outlive it.
constexpr std::size_t kTextSize = 80;
constexpr int kDefaultRate = 10;

struct Player {
    const sprite::Wax& wax;
    std::string name;
    viewer::Checker checker;
    int action = 0;
    int view = 0;  // 0 to 31
    int frame = 0;
    bool paused = false;

    const sprite::Action& current() const { return wax.actions[action]; }
    // The view number wraps by the action's own count before it selects a sequence: with 8 views,
    // view 13 shows view 5. The modulo needs at least one view in the action.
    const std::vector<int>& sequence() const {
        const auto& views = current().views;
        return wax.sequences[views[view % views.size()]];
    }
    // The range also keeps the 1000 / rate() of play from dividing by zero or giving a wait of 0
    // ms: rate 60 gives 16 ms, rate 1 gives 1000 ms.
    int rate() const {
        const int r = current().frame_rate;
        return r >= 1 && r <= 60 ? r : kDefaultRate;
    }

    void draw() const {
        bgi::cleardevice();
        const auto& seq = sequence();
        const sprite::Frame& f = wax.frames[seq[frame % seq.size()]];
        const sprite::Cell& cell = wax.cells[f.cell];
        viewer::draw_cell(cell, f, bgi::getmaxx() / 2, bgi::getmaxy() / 2, checker);
        char text[kTextSize];
        bgi::setcolor(255);
        // snprintf cuts the text at 79 characters, so a long file name cannot overrun the buffer.
        std::snprintf(text, sizeof text, "%s", name.c_str());
        bgi::outtextxy(4, 4, text);
        std::snprintf(text, sizeof text, "Action %d/%zu  View %d  Frame %zu/%zu  %d fps  %d x %d%s",
                      action + 1, wax.actions.size(), view, frame % seq.size() + 1, seq.size(),
                      rate(), cell.width, cell.height, paused ? "  Paused" : "");
        bgi::outtextxy(4, 13, text);
        bgi::present();
    }

    // Acts on a key; false for Esc.
    bool key(int k) {
        const int actions = static_cast<int>(wax.actions.size());
        switch (k) {
            case vk::Esc:
                return false;
            case vk::Left:
                // Adding 31 rather than subtracting 1 keeps the remainder from going negative:
                // view 0 turns to 31.
                view = (view + 31) % 32;
                break;
            case vk::Right:
                view = (view + 1) % 32;
                break;
            case vk::Up:
                action = (action + actions - 1) % actions;
                frame = 0;
                break;
            case vk::Down:
                action = (action + 1) % actions;
                frame = 0;
                break;
            case ' ':
                // The flag is tested before it is set, so the Space that pauses leaves the frame
                // where it was.
                if (paused) step();
                paused = true;
                break;
            case vk::Enter:
                paused = false;
                break;
            default:
                return true;
        }
        // The view just chosen may have a shorter sequence: frame 7 becomes frame 2 in one of 5
        // frames.
        frame %= static_cast<int>(sequence().size());
        return true;
    }

    void step() { frame = (frame + 1) % static_cast<int>(sequence().size()); }
};

// Plays until Esc: a frame each 1/rate seconds while not paused, keys as
// they come.
void play(Player& p) {
    p.draw();
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(1000 / p.rate());
    for (;;) {
        if (!p.paused) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            if (left.count() > 0) keyboard::wait_for_key(static_cast<int>(left.count()));
        } else {
            keyboard::wait_for_key(1000);
        }
        if (VKhit()) {
            if (!p.key(getVK())) return;
            // A key restarts the full wait, since the rate may have changed with the action and,
            // after a pause, the old deadline is long past.
            next = Clock::now() + std::chrono::milliseconds(1000 / p.rate());
            p.draw();
        } else if (!p.paused && Clock::now() >= next) {
            p.step();
            next += std::chrono::milliseconds(1000 / p.rate());
            // Adding to the old deadline keeps the pace even; when playback has fallen behind, the
            // missed time is dropped instead of being made up in a burst of frames.
            if (next < Clock::now()) next = Clock::now();
            p.draw();
        }
    }
}

}  // namespace

int sprlook_main(int argc, const char* const* argv) {
    viewer::Viewed file;
    if (int code =
            viewer::start_viewer({"SPRLOOK", "SPRLOOK v 1.00 BRELK for Linux, WAX sprite viewer",
                                  "Usage is  SPRLOOK waxfile [palfile]"},
                                 true, argc, argv, file))
        return code;
    sprite::Wax wax;
    if (std::string why = sprite::read_wax(file.bytes, wax); !why.empty())
        return viewer::report_damaged(file.name, "a sprite", why);
    file.bytes.clear();
    texture::Palette palette;
    if (int code = viewer::start_with_palette(file.settings, palette)) return code;
    Player player{wax, file.name, {}};
    // The checker was left empty when the player was made, and its colours must be set before play
    // draws for the first time.
    viewer::checker_colours(palette, player.checker.dark, player.checker.bright);
    play(player);
    viewer::end_graphics();
    return 0;
}

}  // namespace sprlook
