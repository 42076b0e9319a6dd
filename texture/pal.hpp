// The PAL palette format: no header, 256 PAL_ENTRY records of 3 bytes (red,
// green, blue, 6-bit levels 0 to 63), 768 bytes in all. Readers take the
// first 768 bytes into a zero-filled table; a shorter file leaves the missing
// entries black, anything after them is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace texture {

constexpr int PAL_ENTRIES = 256;
constexpr int PAL_SIZE = 768;

struct PAL_ENTRY {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

using Palette = std::array<PAL_ENTRY, PAL_ENTRIES>;

// Reads the first 768 bytes from an open handle into palette (zero-filled
// first). Returns the bytes read.
long read_pal(int handle, Palette& palette);
// Opens name (binary), reads it as above and closes it. False when the file
// cannot be opened (the palette is then all zero).
bool read_pal_file(std::string_view name, Palette& palette);

// The 768 bytes in file order (for loading the display's colour registers).
std::array<std::uint8_t, PAL_SIZE> pal_bytes(const Palette& palette);

}  // namespace texture
