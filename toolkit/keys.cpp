// Virtual keys, beeps and cursor shapes over the platform keyboard, speaker
// and text console.
#include "toolkit/keys.hpp"

#include <cstdio>

#include "platform/conio/conio.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/speaker/speaker.hpp"
#include "toolkit/mouse.hpp"

int BeepingKeys = 0;

namespace {

// How long one look for a key may wait before the mouse is looked at again.
constexpr int kPollMs = 10;

// Virtual keys of the extended codes 0 to 166; codes above give 0.
constexpr int kFirstUnlisted = 167;
constexpr int kExtended[kFirstUnlisted] = {
    // 0 to 15: Alt+Esc 1, Alt+Backspace 14, Shift+Tab 15
    0, 2201, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2203, 4001,
    // 16 to 25: Alt+Q W E R T Y U I O P
    2017, 2023, 2005, 2018, 2020, 2025, 2021, 2009, 2015, 2016,
    // 26 to 29: Alt+Enter 28
    0, 0, 2204, 0,
    // 30 to 39: Alt+A S D F G H J K L, the key right of L
    2001, 2019, 2004, 2006, 2007, 2008, 2010, 2011, 2012, 2013,
    // 40 to 43
    0, 0, 0, 0,
    // 44 to 49: Alt+Z X C V B N
    2026, 2024, 2003, 2022, 2002, 2014,
    // 50 to 58: Alt+keypad * 55
    0, 0, 0, 0, 0, 2302, 0, 0, 0,
    // 59 to 68: F1 to F10
    1801, 1802, 1803, 1804, 1805, 1806, 1807, 1808, 1809, 1810,
    // 69 to 83: Home Up PgUp, Alt+keypad -, Left, Right, Alt+keypad +,
    // End Down PgDn Ins Del
    0, 0, 1701, 1702, 1703, 2303, 1704, 0, 1705, 2304, 1706, 1707, 1708, 1709, 1710,
    // 84 to 93: Shift+F1 to F10
    4801, 4802, 4803, 4804, 4805, 4806, 4807, 4808, 4809, 4810,
    // 94 to 103: Ctrl+F1 to F10
    3801, 3802, 3803, 3804, 3805, 3806, 3807, 3808, 3809, 3810,
    // 104 to 113: Alt+F1 to F10
    2801, 2802, 2803, 2804, 2805, 2806, 2807, 2808, 2809, 2810,
    // 114 to 119: Ctrl+Left Right End PgDn Home
    0, 3704, 3705, 3706, 3708, 3701,
    // 120 to 129: Alt+1 to 9, 0
    2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109, 2110,
    // 130 to 140: Ctrl+PgUp 132, F11 F12, Shift+F11 F12, Ctrl+F11 F12,
    // Alt+F11 F12
    0, 0, 3703, 1811, 1812, 4811, 4812, 3811, 3812, 2811, 2812,
    // 141 to 150: Ctrl+Up, Ctrl+keypad -, Ctrl+keypad +, Ctrl+Down Ins Del,
    // Ctrl+Tab, Ctrl+keypad / *
    3702, 3203, 0, 3204, 3707, 3709, 3710, 3001, 3201, 3202,
    // 151 to 163: Alt+Home Up PgUp, Left, Right, End Down PgDn Ins Del
    2701, 2702, 2703, 0, 2704, 0, 2705, 0, 2706, 2707, 2708, 2709, 2710,
    // 164 to 166: Alt+keypad /, Alt+Tab, Alt+keypad Enter
    2301, 2202, 2305};

// The mouse button's virtual key: 1900 + buttons, plus 1000 for Alt, 2000
// for Ctrl, 3000 for Shift; a later test replaces an earlier one.
int mouse_key(int buttons) {
    int flags = keyboard::shift_flags();
    int toadd = 0;
    if (flags & keyboard::ALT) toadd = 1000;
    if (flags & keyboard::CTRL) toadd = 2000;
    if (flags & (keyboard::LEFT_SHIFT | keyboard::RIGHT_SHIFT)) toadd = 3000;
    int c = buttons & 7;
    if (c == 0) return 0;
    return vk::Mouse + c + toadd;
}

}  // namespace

int translate_extended(int code) {
    if (code < 0 || code >= kFirstUnlisted) return 0;
    return kExtended[code];
}

int getVK() {
    while (!keyboard::kbhit()) {
        if (mousehit()) break;
        keyboard::wait_for_key(kPollMs);
    }
    if (keyboard::kbhit()) {
        if (BeepingKeys) Bip();
        int c = keyboard::getch();
        if (c != 0) return c;
        return translate_extended(keyboard::getch());
    }
    return mouse_key(mousehit());
}

int VKhit() {
    if (keyboard::kbhit()) return 1;
    return mousehit() ? 1 : 0;
}

void VKwait() {
    while (!VKhit()) keyboard::wait_for_key(kPollMs);
    if (keyboard::kbhit()) getVK();
}

void Beep(int frequency, int duration_ms) {
    speaker::sound(frequency);
    speaker::delay(duration_ms);
    speaker::nosound();
}

void Bip() {
    Beep(2000, 1);
}

void HideCursor() {
    conio::_setcursortype(conio::NOCURSOR);
}
void NormalCursor() {
    conio::_setcursortype(conio::NORMALCURSOR);
}
void BlockCursor() {
    conio::_setcursortype(conio::SOLIDCURSOR);
}

int press_any_key(int code) {
    std::printf("Press Any Key To Continue.\n");
    std::fflush(stdout);
    getVK();
    return code;
}
