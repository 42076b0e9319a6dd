// The int 33h mouse driver: the pointer, its buttons, position and ranges,
// fed by the window while graphics are on.
#include "platform/mouse/mouse.hpp"

#include <algorithm>

namespace mouse {
namespace {

// All driver state lives in the one object g. The ranges are inclusive, so a width of 640 gives
// max_x 639. In releases, the index is the button's bit number, and x and y hold the place of its
// last release.
struct Driver {
    Source* source = nullptr;
    bool window = false;
    int width = 640, height = 480;
    int x = 0, y = 0, buttons = 0;  // the window's mouse
    int min_x = 0, max_x = 639, min_y = 0, max_y = 479;
    int show_count = -1;  // the pointer shows at 0 and above; -1 is hidden
    struct Releases {
        int count = 0, x = 0, y = 0;
    } releases[3];
};

Driver g;

bool present() {
    return g.source != nullptr || g.window;
}

void whole_screen() {
    g.min_x = 0;
    g.max_x = g.width - 1;
    g.min_y = 0;
    g.max_y = g.height - 1;
}

// std::clamp needs min <= max, so whatever writes the ranges has to keep them ordered.
void clamp() {
    g.x = std::clamp(g.x, g.min_x, g.max_x);
    g.y = std::clamp(g.y, g.min_y, g.max_y);
}

void forget_releases() {
    for (auto& r : g.releases) r = {};
}

}  // namespace

void set_source(Source* source) {
    g.source = source;
}

void set_window_mouse(bool open, int width, int height) {
    g.window = open;
    g.buttons = 0;
    forget_releases();
    if (open) {
        // A size of at least 1 keeps the upper bound at 0 or more, as clamp needs.
        g.width = std::max(width, 1);
        g.height = std::max(height, 1);
        whole_screen();
        clamp();
    }
}

void window_mouse_moved(int x, int y) {
    g.x = x;
    g.y = y;
    clamp();
}

// Finds releases by comparing the old mask with the new one: going from 3 to 1 clears bit 1, so
// releases[1] counts one at the current position. Moves must therefore be reported before the
// button change they belong to.
void window_mouse_buttons(int buttons) {
    for (int b = 0; b < 3; ++b) {
        auto& r = g.releases[b];
        if ((g.buttons >> b & 1) && !(buttons >> b & 1)) {
            r.count = std::min(r.count + 1, 32767);
            r.x = g.x;
            r.y = g.y;
        }
    }
    // Stored only after the loop, which still needs the previous mask.
    g.buttons = buttons & 7;
}

namespace {
int g_wheel_up = 0, g_wheel_down = 0;
}  // namespace

void set_wheel_keys(int up, int down) {
    g_wheel_up = up;
    g_wheel_down = down;
}

int wheel_key(int steps) {
    return steps > 0 ? g_wheel_up : steps < 0 ? g_wheel_down : 0;
}

bool pointer_visible() {
    return present() && g.show_count >= 0;
}

int reset() {
    if (!present()) return 0;
    g.show_count = -1;
    whole_screen();
    clamp();
    forget_releases();
    return kInstalled;
}

void show_pointer() {
    // The count stops at 0, so surplus shows are not saved up: after two hides from 0 it is -2,
    // and two shows are needed.
    if (present() && g.show_count < 0) ++g.show_count;
}

void hide_pointer() {
    if (present() && g.show_count > -32768) --g.show_count;
}

void read(int* buttons, int* x, int* y) {
    int b = 0, px = 0, py = 0;
    if (g.source) {
        b = g.source->buttons() & 7;
        g.source->position(px, py);
    } else if (g.window) {
        b = g.buttons;
        px = g.x;
        py = g.y;
    }
    if (buttons) *buttons = b;
    if (x) *x = px;
    if (y) *y = py;
}

int read_releases(int button, int* x, int* y) {
    int count = 0, px = 0, py = 0;
    // A source alone never yields releases, since they come from window events.
    if (g.window && button >= 0 && button < 3) {
        auto& r = g.releases[button];
        count = r.count;
        px = r.x;
        py = r.y;
        // Only the count is cleared; the place of the last release stays readable until the
        // releases are forgotten.
        r.count = 0;
    }
    if (x) *x = px;
    if (y) *y = py;
    return count;
}

void set_position(int x, int y) {
    if (!g.window) return;
    g.x = x;
    g.y = y;
    clamp();
}

void set_horizontal_range(int min_x, int max_x) {
    if (!present()) return;
    // Reversed bounds are swapped: (500, 100) becomes 100 to 500.
    g.min_x = std::min(min_x, max_x);
    g.max_x = std::max(min_x, max_x);
    clamp();
}

void set_vertical_range(int min_y, int max_y) {
    if (!present()) return;
    g.min_y = std::min(min_y, max_y);
    g.max_y = std::max(min_y, max_y);
    clamp();
}

}  // namespace mouse
