// Code page 437, the PC character set, and its Unicode equivalents: the text
// console writes its cells as UTF-8, and the terminal keyboard turns typed
// UTF-8 characters back into PC character codes.
#pragma once

#include <cstddef>

namespace cp437 {

// The Unicode character shown for a PC character code (0 shows as a blank).
char32_t to_unicode(unsigned char code);
// The PC character code of a Unicode character, or -1 when there is none.
// ASCII maps to itself; 0x00 to 0x1F and 0x7F only as themselves.
int from_unicode(char32_t ch);
// Writes the UTF-8 form of ch into out (room for 4 bytes); returns its length.
std::size_t utf8_encode(char32_t ch, char* out);
// Decodes one UTF-8 character from the n bytes at p. Returns its length and
// sets ch; 0 when the bytes are the start of a longer character (more are
// needed); -1 when the first byte does not begin a valid character.
int utf8_decode(const unsigned char* p, std::size_t n, char32_t& ch);

}  // namespace cp437
