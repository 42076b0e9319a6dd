// Terminal key sequences (CSI, SS3, ESC as Alt) decoded into PC keys.
#include "platform/keyboard/termdecode.hpp"

#include "platform/conio/cp437.hpp"

namespace keyboard {
namespace {

constexpr unsigned char ESC = 0x1B;
// Longest sequence taken for one key; a longer one is skipped as noise.
constexpr std::size_t kMaxSequence = 32;

Decoded key_result(std::size_t consumed, const Key& key) {
    Decoded d;
    d.consumed = consumed;
    d.valid = true;
    d.key = key;
    return d;
}

Decoded skip(std::size_t consumed) {
    Decoded d;
    d.consumed = consumed;
    return d;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). The PC tells at
// most one modifier apart per key: Ctrl first, then Alt, then Shift.
Mod modifier(int param) {
    int bits = param > 1 ? param - 1 : 0;
    if (bits & 4) return Mod::Ctrl;
    if (bits & 2) return Mod::Alt;
    if (bits & 1) return Mod::Shift;
    return Mod::None;
}

// A named key with a modifier; without a code for that pair, the key alone.
Decoded named(std::size_t consumed, const char* name, Mod mod) {
    Key key;
    if (named_key(name, mod, key) || named_key(name, Mod::None, key))
        return key_result(consumed, key);
    return skip(consumed);
}

const char* tilde_key(int code) {
    switch (code) {
        case 1:
        case 7:
            return "Home";
        case 2:
            return "Ins";
        case 3:
            return "Del";
        case 4:
        case 8:
            return "End";
        case 5:
            return "PgUp";
        case 6:
            return "PgDn";
        case 11:
            return "F1";
        case 12:
            return "F2";
        case 13:
            return "F3";
        case 14:
            return "F4";
        case 15:
            return "F5";
        case 17:
            return "F6";
        case 18:
            return "F7";
        case 19:
            return "F8";
        case 20:
            return "F9";
        case 21:
            return "F10";
        case 23:
            return "F11";
        case 24:
            return "F12";
        default:
            return nullptr;
    }
}

// The key of a final byte shared by CSI and SS3 forms.
const char* final_key(unsigned char f) {
    switch (f) {
        case 'A':
            return "Up";
        case 'B':
            return "Down";
        case 'C':
            return "Right";
        case 'D':
            return "Left";
        case 'H':
            return "Home";
        case 'F':
            return "End";
        case 'E':
            return "Keypad5";
        case 'P':
            return "F1";
        case 'Q':
            return "F2";
        case 'R':
            return "F3";
        case 'S':
            return "F4";
        default:
            return nullptr;
    }
}

// The keypad in application mode (SS3 forms only).
const char* keypad_key(unsigned char f) {
    switch (f) {
        case 'M':
            return "KeypadEnter";
        case 'j':
            return "Keypad*";
        case 'k':
            return "Keypad+";
        case 'm':
            return "Keypad-";
        case 'o':
            return "Keypad/";
        default:
            return nullptr;
    }
}

// ESC [ params final. p points at ESC.
Decoded csi(const unsigned char* p, std::size_t n, bool complete) {
    // Linux console F1 to F5: ESC [ [ A..E.
    if (n >= 3 && p[2] == '[') {
        if (n < 4) return complete ? skip(n) : Decoded{};
        static const char* const kF[] = {"F1", "F2", "F3", "F4", "F5"};
        if (p[3] >= 'A' && p[3] <= 'E') return named(4, kF[p[3] - 'A'], Mod::None);
        return skip(4);
    }
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t i = 2;
    for (; i < n && i < kMaxSequence; ++i) {
        unsigned char b = p[i];
        if (b >= '0' && b <= '9') {
            if (count == 0) count = 1;
            if (count <= 4 && params[count - 1] < 10000)
                params[count - 1] = params[count - 1] * 10 + (b - '0');
        } else if (b == ';') {
            count = count == 0 ? 2 : count + 1;
        } else if (b >= 0x40 && b <= 0x7E) {
            break;
        } else if (b < 0x20 || b > 0x7E) {
            return skip(i);  // not a sequence after all: drop what came so far
        }
    }
    if (i >= kMaxSequence) return skip(i);
    if (i >= n) return complete ? skip(n) : Decoded{};
    unsigned char f = p[i];
    std::size_t used = i + 1;
    Mod mod = modifier(count >= 2 ? params[1] : 0);
    if (f == '~') {
        const char* name = tilde_key(params[0]);
        return name ? named(used, name, mod) : skip(used);
    }
    if (f == 'Z') return named(used, "Tab", Mod::Shift);
    const char* name = final_key(f);
    return name ? named(used, name, mod) : skip(used);
}

// ESC O final, or ESC O modifier final (old xterm). p points at ESC.
Decoded ss3(const unsigned char* p, std::size_t n, bool complete) {
    std::size_t i = 2;
    int param = 0;
    while (i < n && i < 6 && p[i] >= '0' && p[i] <= '9') param = param * 10 + (p[i++] - '0');
    if (i >= n) return complete ? skip(n) : Decoded{};
    unsigned char f = p[i];
    Mod mod = modifier(param);
    if (const char* name = final_key(f)) return named(i + 1, name, mod);
    if (const char* name = keypad_key(f)) return named(i + 1, name, mod);
    return skip(i + 1);
}

// A single byte (or UTF-8 character) that is not ESC.
Decoded plain(const unsigned char* p, std::size_t n, bool complete, Mod mod) {
    unsigned char b = p[0];
    Key key;
    if (b == 0x7F || b == 0x08) return named(1, "Backspace", mod);
    if (b == '\r' || b == '\n') return named(1, "Enter", mod);
    if (b == '\t') return named(1, "Tab", mod);
    if (b == ' ') return named(1, "Space", mod);
    if (b >= 0x80) {
        char32_t ch;
        int len = cp437::utf8_decode(p, n, ch);
        if (len == 0) return complete ? skip(n) : Decoded{};
        if (len < 0) return skip(1);
        int code = cp437::from_unicode(ch);
        if (code <= 0) return skip(static_cast<std::size_t>(len));
        key.ch = code;
        return key_result(static_cast<std::size_t>(len), key);
    }
    if (mod == Mod::None) {
        // NUL is what a terminal sends for both Ctrl+2 and Ctrl+Space: the BIOS
        // gives Ctrl+2 as extended code 3.
        if (b == 0) {
            char_key('2', Mod::Ctrl, key);
            return key_result(1, key);
        }
        key.ch = b;
        return key_result(1, key);
    }
    if (char_key(b, mod, key)) return key_result(1, key);
    return skip(1);
}

}  // namespace

Decoded decode_terminal(const unsigned char* p, std::size_t n, bool complete) {
    if (n == 0) return {};
    if (p[0] != ESC) return plain(p, n, complete, Mod::None);
    if (n == 1) {
        if (!complete) return {};
        Key esc;
        esc.ch = 27;
        return key_result(1, esc);
    }
    if (p[1] == '[') return csi(p, n, complete);
    if (p[1] == 'O') {
        if (n == 2 && complete) {  // Alt+O
            Key key;
            char_key('o', Mod::Alt, key);
            return key_result(2, key);
        }
        return ss3(p, n, complete);
    }
    if (p[1] == ESC) {
        // ESC ESC [ ... : Alt with a sequence key (some terminals); else Alt+Esc.
        if (n == 2 && !complete) return {};
        if (n >= 3 && (p[2] == '[' || p[2] == 'O')) {
            Decoded d = decode_terminal(p + 1, n - 1, complete);
            if (d.consumed == 0) return d;
            d.consumed += 1;
            if (d.valid && d.key.shift == 0) {
                // Re-read the key with Alt where it has an Alt code.
                Key alt;
                for (const char* name :
                     {"Up",  "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn",
                      "Ins", "Del",  "F1",   "F2",    "F3",   "F4",  "F5",   "F6",
                      "F7",  "F8",   "F9",   "F10",   "F11",  "F12"}) {
                    Key plain_key;
                    if (named_key(name, Mod::None, plain_key) && plain_key.ext == d.key.ext &&
                        plain_key.ch == d.key.ch && named_key(name, Mod::Alt, alt)) {
                        d.key = alt;
                        break;
                    }
                }
            }
            return d;
        }
        return named(2, "Esc", Mod::Alt);
    }
    // ESC and a key: Alt with that key; a key without an Alt code gives Esc
    // now and the key next.
    Decoded d = plain(p + 1, n - 1, complete, Mod::Alt);
    if (d.consumed == 0 && !complete) return d;
    if (d.valid) {
        d.consumed += 1;
        return d;
    }
    Key esc;
    esc.ch = 27;
    return key_result(1, esc);
}

}  // namespace keyboard
