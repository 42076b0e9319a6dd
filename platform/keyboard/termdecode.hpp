// Decoding the bytes a terminal (xterm and the Linux console) sends for keys
// into PC keys: CSI and SS3 sequences for the arrows, Home, End, PgUp, PgDn,
// Ins, Del, F1 to F12, Shift+Tab and the keypad, with xterm's modifier
// parameter (";2" Shift, ";3" Alt, ";5" Ctrl); ESC before a key as Alt; DEL
// and ^H as Backspace, CR and LF as Enter; UTF-8 characters as their PC
// character codes. A pure function, so that it can be tested on any bytes.
#pragma once

#include <cstddef>

#include "platform/keyboard/keynames.hpp"

namespace keyboard {

struct Decoded {
    std::size_t consumed = 0;  // 0: the bytes begin a longer sequence
    bool valid = false;        // false: skip `consumed` bytes, no key
    Key key;
};

// Decodes the first key of the n bytes at p. With complete false, a prefix
// of a possible sequence gives consumed 0 (wait for more bytes); with
// complete true (no more bytes came in time), it is decided now: a lone ESC
// is Esc, and an unfinished sequence is skipped. Never reads past n.
Decoded decode_terminal(const unsigned char* p, std::size_t n, bool complete);

}  // namespace keyboard
