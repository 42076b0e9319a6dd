// The 8 x 8 and 8 x 16 code page 437 fonts and the code page's Unicode values.
#pragma once

#include <cstdint>

namespace bgi {

extern const std::uint8_t font8x8[256][8];
// The 8 x 16 font of the text screen (font16.cpp).
extern const std::uint8_t font8x16[256][16];
extern const std::uint16_t cp437_unicode[256];

}  // namespace bgi
