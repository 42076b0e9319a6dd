// The window's keys as a PC BIOS gives them: extended codes follow the
// physical key (SDL scan codes are positions), characters follow the active
// layout (they come from SDL's text input, except for Ctrl+letter, taken
// from the layout's key code). The right Alt key is left to the layout as
// AltGr; the left one is Alt.
#include "platform/bgi/keymap.hpp"

#include <SDL.h>

namespace bgi {
namespace {

// PC scan codes (set 1) of the keys of the main block, by SDL position.
int scan_code(SDL_Scancode sc) {
    // Digits, minus and equals need no entry: bios_key gives them their own Alt codes before it
    // asks here.
    switch (sc) {
        case SDL_SCANCODE_A:
            return 30;
        case SDL_SCANCODE_B:
            return 48;
        case SDL_SCANCODE_C:
            return 46;
        case SDL_SCANCODE_D:
            return 32;
        case SDL_SCANCODE_E:
            return 18;
        case SDL_SCANCODE_F:
            return 33;
        case SDL_SCANCODE_G:
            return 34;
        case SDL_SCANCODE_H:
            return 35;
        case SDL_SCANCODE_I:
            return 23;
        case SDL_SCANCODE_J:
            return 36;
        case SDL_SCANCODE_K:
            return 37;
        case SDL_SCANCODE_L:
            return 38;
        case SDL_SCANCODE_M:
            return 50;
        case SDL_SCANCODE_N:
            return 49;
        case SDL_SCANCODE_O:
            return 24;
        case SDL_SCANCODE_P:
            return 25;
        case SDL_SCANCODE_Q:
            return 16;
        case SDL_SCANCODE_R:
            return 19;
        case SDL_SCANCODE_S:
            return 31;
        case SDL_SCANCODE_T:
            return 20;
        case SDL_SCANCODE_U:
            return 22;
        case SDL_SCANCODE_V:
            return 47;
        case SDL_SCANCODE_W:
            return 17;
        case SDL_SCANCODE_X:
            return 45;
        case SDL_SCANCODE_Y:
            return 21;
        case SDL_SCANCODE_Z:
            return 44;
        case SDL_SCANCODE_LEFTBRACKET:
            return 26;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 27;
        case SDL_SCANCODE_SEMICOLON:
            return 39;
        case SDL_SCANCODE_APOSTROPHE:
            return 40;
        case SDL_SCANCODE_GRAVE:
            return 41;
        case SDL_SCANCODE_BACKSLASH:
            return 43;
        case SDL_SCANCODE_COMMA:
            return 51;
        case SDL_SCANCODE_PERIOD:
            return 52;
        case SDL_SCANCODE_SLASH:
            return 53;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 86;
        // 0 stands for no scan code; the Alt branch of bios_key then returns the key unhandled.
        default:
            return 0;
    }
}

// One cursor key in both its places: the separate key and the keypad key share their extended
// codes, which differ only by modifier. Shift has no column, so Shift+Home gives the plain 71.
struct Nav {
    SDL_Scancode grey, keypad;
    int plain, ctrl, alt;
};
constexpr Nav kNav[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 71, 119, 151},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 73, 132, 153},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 77, 116, 157},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 79, 117, 159},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 80, 145, 160},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118, 161},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 82, 146, 162},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 147, 163},
};

// Keypad operators: extended code with Alt, with Ctrl.
struct KpOp {
    SDL_Scancode sc;
    int alt, ctrl;
};
constexpr KpOp kKpOps[] = {
    {SDL_SCANCODE_KP_DIVIDE, 164, 149},
    {SDL_SCANCODE_KP_MULTIPLY, 55, 150},
    {SDL_SCANCODE_KP_MINUS, 74, 142},
    {SDL_SCANCODE_KP_PLUS, 78, 144},
};

}  // namespace

// The first test that matches wins, so the order of the blocks matters: function keys, cursor keys
// and the keypad come before the Alt and Ctrl branches, which return for whatever reaches them.
// Where several modifiers are down, Alt is looked at before Ctrl and Ctrl before Shift. An empty
// BiosKey has handled false, which leaves the key to the text input.
BiosKey bios_key(int scancode, int keycode, int mods) {
    auto sc = static_cast<SDL_Scancode>(scancode);
    bool alt = (mods & KMOD_LALT) != 0;
    bool ctrl = (mods & KMOD_CTRL) != 0;
    bool shift = (mods & KMOD_SHIFT) != 0;
    bool numlock = (mods & KMOD_NUM) != 0;
    auto ext = [](int code) { return BiosKey{true, 0, code}; };
    auto chr = [](int code) { return BiosKey{true, code, 0}; };

    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        int i = sc - SDL_SCANCODE_F1;
        // SDL numbers F1 to F10 in a row, so one offset serves each range: Shift+F3 has i = 2 and
        // gives 86, Ctrl+F3 gives 96.
        return ext(alt ? 104 + i : ctrl ? 94 + i : shift ? 84 + i : 59 + i);
    }
    if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) {
        int i = sc - SDL_SCANCODE_F11;
        return ext(alt ? 139 + i : ctrl ? 137 + i : shift ? 135 + i : 133 + i);
    }
    for (const auto& n : kNav) {
        bool grey = sc == n.grey;
        // With Num Lock on and neither Alt nor Ctrl down, a keypad key is skipped here and falls
        // through to the empty result, so that its digit comes from the text input. Alt or Ctrl
        // makes it a cursor key whatever Num Lock says.
        bool pad = sc == n.keypad && (!numlock || alt || ctrl);
        if (grey || pad) return ext(alt ? n.alt : ctrl ? n.ctrl : n.plain);
    }
    if (sc == SDL_SCANCODE_KP_5 && !numlock) return ext(ctrl ? 143 : 76);
    // Without Alt or Ctrl the operators match nothing here and arrive as typed characters.
    for (const auto& op : kKpOps)
        if (sc == op.sc && (alt || ctrl)) return ext(alt ? op.alt : op.ctrl);
    switch (sc) {
        case SDL_SCANCODE_ESCAPE:
            return alt ? ext(1) : chr(27);
        case SDL_SCANCODE_BACKSPACE:
            return alt ? ext(14) : chr(ctrl ? 127 : 8);
        case SDL_SCANCODE_TAB:
            return alt ? ext(165) : ctrl ? ext(148) : shift ? ext(15) : chr(9);
        case SDL_SCANCODE_RETURN:
            return alt ? ext(28) : chr(ctrl ? 10 : 13);
        case SDL_SCANCODE_KP_ENTER:
            return alt ? ext(166) : chr(ctrl ? 10 : 13);
        case SDL_SCANCODE_SPACE:
            // Answered here because the Alt and Ctrl branches below have no code for the space bar
            // and would return it unhandled.
            if (alt || ctrl) return chr(32);
            break;
        default:
            break;
    }
    if (alt) {
        // SDL places 0 after 9, so the keys 1 to 9 and 0 give 120 to 129; minus and equals go on
        // with 130 and 131.
        if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return ext(120 + (sc - SDL_SCANCODE_1));
        if (sc == SDL_SCANCODE_MINUS) return ext(130);
        if (sc == SDL_SCANCODE_EQUALS) return ext(131);
        if (int code = scan_code(sc)) return ext(code);
        return {};
    }
    if (ctrl) {
        // A letter's place in the alphabet is its control code: Ctrl+C gives 'c' - 'a' + 1 = 3.
        if (keycode >= 'a' && keycode <= 'z') return chr(keycode - 'a' + 1);
        switch (keycode) {
            case '2':
                return ext(3);  // the NUL character: 0, then 3
            case '6':
                return chr(30);
            case '-':
                return chr(31);
            case '[':
                return chr(27);
            case '\\':
                return chr(28);
            case ']':
                return chr(29);
            default:
                return {};
        }
    }
    return {};  // a character: it comes from the text input
}

int cp437_from_unicode(unsigned long code) {
    if (code >= 32 && code < 127) return static_cast<int>(code);
    // The upper half is searched in order and the first match is taken: U+00E9 gives 130. The
    // glyphs of codes below 32 are not searched, so a character found only there gives -1.
    for (int c = 128; c < 256; ++c)
        if (cp437_unicode_value(c) == code) return c;
    return -1;
}

}  // namespace bgi
