// The key script syntax (BRELK_KEYS): keys separated by blanks. A single
// character stands for itself, a longer word for its characters typed in
// order, and braces name other keys: {Enter}, {Esc}, {Space}, {Tab},
// {Backspace}, {Up}, {Down}, {Left}, {Right}, {Home}, {End}, {PgUp}, {PgDn},
// {Ins}, {Del}, {F1} to {F12}, the keypad's {Keypad/}, {Keypad*}, {Keypad-},
// {Keypad+}, {KeypadEnter}, {Keypad5}, each also with Alt+, Ctrl+ or Shift+
// before it, and those modifiers before a character key ({Alt+X}, {Ctrl+Y},
// {Alt+;}, {Alt+1}, {Ctrl+2}). {Ext:N} gives 0 and the extended code N
// (0 to 255), {Char:N} the character code N (1 to 255). Names and modifiers
// ignore case. A UTF-8 character gives its PC character code (é is 130).
//
// The parser is a pure function: it takes the first key off a text, so that
// a queue kept in a file can be consumed one key at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/keyboard/keynames.hpp"

namespace keyboard {

struct ScriptStep {
    enum Kind { KEY, END, BAD } kind = END;
    Key key;                   // for KEY
    std::size_t consumed = 0;  // bytes of the text used up (blanks included)
    std::string_view word;     // for BAD: the braced word that names no key
};

// The first key of script (leading blanks skipped). END when only blanks
// remain; BAD for a braced name that is unknown (consumed skips it).
ScriptStep next_script_key(std::string_view script);

// The blanks that separate the script's keys.
bool is_script_blank(char c);

// The key a braced name stands for (the text between the braces).
bool script_key_name(std::string_view name, Key& out);

}  // namespace keyboard
