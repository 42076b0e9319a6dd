// The window's key events turned into what a PC BIOS gives for the key.
#pragma once

namespace bgi {

struct BiosKey {
    bool handled = false;  // false: the key gives a character through text input
    int ch = 0;            // character code, or 0 for an extended key
    int ext = 0;           // extended code when ch is 0
};

// An SDL key press (scan code, key code, modifier state) as a BIOS key.
BiosKey bios_key(int scancode, int keycode, int mods);
// The code page 437 code of a Unicode character typed, or -1.
int cp437_from_unicode(unsigned long code);
// The Unicode value of code page 437 code c.
unsigned long cp437_unicode_value(int c);

}  // namespace bgi
