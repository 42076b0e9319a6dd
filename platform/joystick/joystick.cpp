// The BIOS joystick service over SDL joysticks: switches and positions as
// the BIOS gave them.
#include "platform/joystick/joystick.hpp"

#include <SDL.h>

namespace joystick {
namespace {

// Slots fill from the front, and an empty one stays null, which pressed and axis read as released
// and centred.
SDL_Joystick* g_sticks[2] = {nullptr, nullptr};
bool g_started = false;

void start() {
    if (g_started) return;
    // Set before the attempt, so a failed start is not repeated and the joysticks are looked for
    // once per process.
    g_started = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
    int n = SDL_NumJoysticks();
    // found moves only when a joystick opens: if device 0 fails and device 1 opens, device 1
    // becomes A.
    for (int i = 0, found = 0; i < n && found < 2; ++i)
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) g_sticks[found++] = j;
}

void refresh() {
    start();
    if (g_sticks[0] || g_sticks[1]) SDL_JoystickUpdate();
}

bool pressed(SDL_Joystick* j, int button) {
    return j && SDL_JoystickGetAttached(j) && SDL_JoystickNumButtons(j) > button &&
           SDL_JoystickGetButton(j, button) != 0;
}

int axis(SDL_Joystick* j, int a) {
    // 128 is also what scale_axis gives for 0, so a missing axis reads as centred.
    if (!j || !SDL_JoystickGetAttached(j) || SDL_JoystickNumAxes(j) <= a) return 128;
    return scale_axis(SDL_JoystickGetAxis(j, a));
}

}  // namespace

int scale_axis(int value) {
    if (value < -32768) value = -32768;
    if (value > 32767) value = 32767;
    // The offset makes the value non-negative before the shift: -32768 gives 0, 0 gives 128 and
    // 32767 gives 255.
    return (value + 32768) >> 8;
}

int read_switches() {
    refresh();
    // Bits start released and are cleared by a press: the first button of B clears 0x10 << 2,
    // leaving 0xB0.
    int bits = 0xF0;
    for (int stick = 0; stick < 2; ++stick)
        for (int b = 0; b < 2; ++b)
            if (pressed(g_sticks[stick], b)) bits &= ~(0x10 << (stick * 2 + b));
    return bits;
}

void read_positions(int* ax, int* ay, int* bx, int* by) {
    refresh();
    if (ax) *ax = axis(g_sticks[0], 0);
    if (ay) *ay = axis(g_sticks[0], 1);
    if (bx) *bx = axis(g_sticks[1], 0);
    if (by) *by = axis(g_sticks[1], 1);
}

}  // namespace joystick
