// Reading uncompressed 8-bit BMP pictures: the pixel data at the offset the
// file header gives, the colour-table entries the info header counts (0
// meaning 256), info headers of 40, 108 and 124 bytes, rows bottom-up or
// top-down. Anything else is refused with a reason. Short files supply zeros.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace texin {

// The BMP buffer; up to 140000 bytes of pixel data go into it.
constexpr long BMP_BUFFER_SIZE = 150000;
constexpr long BMP_DATA_LIMIT = 140000;

struct BmpPicture {
    int width = 0;   // pixels, 0 to 32767
    int height = 0;  // rows, 0 to 32767
    bool top_down = false;
    // 256 entries of (blue, green, red, reserved); entries past the table's
    // count stay zero.
    std::array<std::uint8_t, 1024> colours{};
};

// pad = (4 - W mod 4) mod 4.
int row_padding(int width);

// Opens and reads the picture: headers into picture, the padded pixel rows
// (stored order) into pixels, which must hold BMP_BUFFER_SIZE zero-filled
// bytes. Returns an empty string, or what is wrong with the file (for
// "<name> <reason>"). A file that cannot be opened reads as zeros.
std::string read_bmp(std::string_view name, BmpPicture& picture, std::uint8_t* pixels);

// The stored byte of pixel (x, y counted from the bottom row).
inline long bmp_pixel_offset(const BmpPicture& p, int x, int y) {
    const int row = p.top_down ? p.height - 1 - y : y;
    return static_cast<long>(row) * (p.width + row_padding(p.width)) + x;
}

}  // namespace texin
