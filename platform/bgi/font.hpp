// The 8 x 8 code page 437 font and the code page's Unicode values.
#pragma once

#include <cstdint>

namespace bgi {

extern const std::uint8_t font8x8[256][8];
extern const std::uint16_t cp437_unicode[256];

}  // namespace bgi
