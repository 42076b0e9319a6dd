// The keys of a PC keyboard by name, with what the BIOS gives for them alone
// and with Shift, Ctrl or Alt: a character code, or 0 and an extended code.
// Shared by the key script and the terminal decoder.
#pragma once

#include <string_view>

namespace keyboard {

// One key as getch delivers it: ch, or 0 and then ext. shift: the ShiftFlags
// held with it.
struct Key {
    int ch = 0;
    int ext = 0;
    int shift = 0;
};

enum class Mod { None, Shift, Ctrl, Alt };

// A named key (without regard to case): Enter, Esc, Space, Tab, Backspace,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 to F12, the
// keypad keys Keypad/, Keypad*, Keypad-, Keypad+, KeypadEnter and Keypad5,
// and the spellings Return, Escape, PageUp, PageDown, Insert, Delete. False
// when the name is unknown or the key gives nothing with that modifier.
bool named_key(std::string_view name, Mod mod, Key& out);
// A character key of the US layout (letters, top-row digits, punctuation)
// with a modifier; a capital letter means the same key as the small one.
// Without a modifier every code 1 to 255 stands for itself.
bool char_key(unsigned char c, Mod mod, Key& out);

}  // namespace keyboard
