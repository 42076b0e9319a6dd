// The table of named PC keys and what the BIOS gives for each, alone and
// with Shift, Ctrl or Alt.
#include "platform/keyboard/keynames.hpp"

#include <cctype>
#include <cstring>

#include "platform/dos/names.hpp"
#include "platform/keyboard/keyboard.hpp"

namespace keyboard {
namespace {

// A code in the tables: 0 to 255 a character, E(n) the extended code n,
// kNone nothing.
constexpr int E(int n) {
    // The offset keeps extended codes clear of the characters: E(28) is 284, while character 28
    // stays 28. make takes the offset off again.
    return 0x100 + n;
}
constexpr int kNone = -1;

// One row per spelling, so two names of the same key need the same codes in both rows.
struct Named {
    const char* name;
    int plain, shift, ctrl, alt;
};

constexpr Named kNamed[] = {
    {"Enter", 13, 13, 10, E(28)},
    {"Return", 13, 13, 10, E(28)},
    {"Esc", 27, 27, 27, E(1)},
    {"Escape", 27, 27, 27, E(1)},
    {"Space", 32, 32, 32, 32},
    {"Tab", 9, E(15), E(148), E(165)},
    {"Backspace", 8, 8, 127, E(14)},
    {"Up", E(72), E(72), E(141), E(152)},
    {"Down", E(80), E(80), E(145), E(160)},
    {"Left", E(75), E(75), E(115), E(155)},
    {"Right", E(77), E(77), E(116), E(157)},
    {"Home", E(71), E(71), E(119), E(151)},
    {"End", E(79), E(79), E(117), E(159)},
    {"PgUp", E(73), E(73), E(132), E(153)},
    {"PageUp", E(73), E(73), E(132), E(153)},
    {"PgDn", E(81), E(81), E(118), E(161)},
    {"PageDown", E(81), E(81), E(118), E(161)},
    {"Ins", E(82), E(82), E(146), E(162)},
    {"Insert", E(82), E(82), E(146), E(162)},
    {"Del", E(83), E(83), E(147), E(163)},
    {"Delete", E(83), E(83), E(147), E(163)},
    {"F1", E(59), E(84), E(94), E(104)},
    {"F2", E(60), E(85), E(95), E(105)},
    {"F3", E(61), E(86), E(96), E(106)},
    {"F4", E(62), E(87), E(97), E(107)},
    {"F5", E(63), E(88), E(98), E(108)},
    {"F6", E(64), E(89), E(99), E(109)},
    {"F7", E(65), E(90), E(100), E(110)},
    {"F8", E(66), E(91), E(101), E(111)},
    {"F9", E(67), E(92), E(102), E(112)},
    {"F10", E(68), E(93), E(103), E(113)},
    {"F11", E(133), E(135), E(137), E(139)},
    {"F12", E(134), E(136), E(138), E(140)},
    {"Keypad/", '/', '/', E(149), E(164)},
    {"Keypad*", '*', '*', E(150), E(55)},
    {"Keypad-", '-', '-', E(142), E(74)},
    {"Keypad+", '+', '+', E(144), E(78)},
    {"KeypadEnter", 13, 13, 10, E(166)},
    {"Keypad5", E(76), '5', E(143), kNone},
};

// Scan codes of the letters A to Z, which Alt+letter gives as extended code.
constexpr unsigned char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// There is no plain column, because char_key answers an unmodified character before it looks here.
// c is the character the key gives without Shift.
struct Punct {
    char c;
    int shift, ctrl, alt;
};

// Top-row digits and punctuation of the US layout.
constexpr Punct kPunct[] = {
    {'1', '!', kNone, E(120)}, {'2', '@', E(3), E(121)},  {'3', '#', kNone, E(122)},
    {'4', '$', kNone, E(123)}, {'5', '%', kNone, E(124)}, {'6', '^', 30, E(125)},
    {'7', '&', kNone, E(126)}, {'8', '*', kNone, E(127)}, {'9', '(', kNone, E(128)},
    {'0', ')', kNone, E(129)}, {'-', '_', 31, E(130)},    {'=', '+', kNone, E(131)},
    {'[', '{', 27, E(26)},     {']', '}', 29, E(27)},     {';', ':', kNone, E(39)},
    {'\'', '"', kNone, E(40)}, {'`', '~', kNone, E(41)},  {'\\', '|', 28, E(43)},
    {',', '<', kNone, E(51)},  {'.', '>', kNone, E(52)},  {'/', '?', kNone, E(53)},
};

// Shift is reported as the left Shift bit alone, since Mod does not tell the two Shift keys apart.
int mod_flags(Mod mod) {
    switch (mod) {
        case Mod::Shift:
            return LEFT_SHIFT;
        case Mod::Ctrl:
            return CTRL;
        case Mod::Alt:
            return ALT;
        default:
            return 0;
    }
}

// Turns a table code into a Key. With kNone it returns false and leaves out as it was; otherwise
// out is reset first, so that no earlier ch or ext survives. E(72) is 328 and becomes ch 0, ext
// 72, while 13 becomes ch 13, ext 0.
bool make(int code, Mod mod, Key& out) {
    if (code == kNone) return false;
    out = {};
    if (code >= 0x100)
        out.ext = code - 0x100;
    else
        out.ch = code;
    out.shift = mod_flags(mod);
    return true;
}

}  // namespace

// The first row whose name matches decides, and its column for mod goes through make. "up" with
// Ctrl finds E(141) and gives ch 0, ext 141 and the CTRL flag; "Keypad5" with Alt finds kNone and
// gives false.
bool named_key(std::string_view name, Mod mod, Key& out) {
    for (const Named& k : kNamed) {
        if (!dos::iequal(name, k.name)) continue;
        switch (mod) {
            case Mod::None:
                return make(k.plain, mod, out);
            case Mod::Shift:
                return make(k.shift, mod, out);
            case Mod::Ctrl:
                return make(k.ctrl, mod, out);
            case Mod::Alt:
                return make(k.alt, mod, out);
        }
    }
    return false;
}

// Tries letters, then the kPunct rows, then the space. Code 0 is refused without a modifier,
// because a ch of 0 announces an extended code.
bool char_key(unsigned char c, Mod mod, Key& out) {
    if (mod == Mod::None) return c != 0 && make(c, mod, out);
    // The limit of 0x80 keeps i within 0 to 25 even where the locale counts higher codes as
    // letters; a larger i would read past kLetterScan.
    if (std::isalpha(c) && c < 0x80) {
        int i = std::tolower(c) - 'a';
        // Mod::None has already returned, so default means Alt. For x, i is 23: Shift gives 'X',
        // Ctrl gives 24 and Alt gives extended code 45.
        switch (mod) {
            case Mod::Shift:
                return make('A' + i, mod, out);
            case Mod::Ctrl:
                return make(1 + i, mod, out);
            default:
                return make(E(kLetterScan[i]), mod, out);
        }
    }
    // Only the unshifted character finds a row: '1' with Shift gives '!', but '!' with any
    // modifier matches nothing and ends in false. '2' with Ctrl gives extended code 3.
    for (const Punct& p : kPunct) {
        if (p.c != static_cast<char>(c)) continue;
        switch (mod) {
            case Mod::Shift:
                return make(p.shift, mod, out);
            case Mod::Ctrl:
                return make(p.ctrl, mod, out);
            default:
                return make(p.alt, mod, out);
        }
    }
    // The space has no row in kPunct; it stays 32 under every modifier, as in the Space row of
    // kNamed.
    if (c == ' ') return make(' ', mod, out);
    return false;
}

}  // namespace keyboard
