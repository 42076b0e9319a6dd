// The 8-bit BMP pictures TEXOUT writes: a 14-byte file header, a 40-byte info
// header, a 1024-byte colour table from the PAL palette (each component times
// 4, kept to 8 bits) and the pixel rows, bottom row first, each padded with
// zeros to a multiple of four bytes. BM columns are stored bottom row first
// too, so the conversion is a transposition without a vertical flip.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "texture/pal.hpp"

namespace texout {

constexpr long BMP_DATA_OFFSET = 1078;

// pad = (4 - W mod 4) mod 4.
int row_padding(int width);
// n = H * (W + pad), the size of the pixel data.
long bmp_data_size(int width, int height);

// Appends, row r from 0 to H - 1, the W pixels BM byte x * H + r and the pad
// zeros to out. Returns the count, n. out must hold bmp_data_size bytes.
long build_bmp_pixels(const std::uint8_t* bm, int width, int height, std::uint8_t* out);

// The 1078 bytes before the pixel data for a W x H picture of n pixel bytes.
std::array<std::uint8_t, BMP_DATA_OFFSET> bmp_headers(int width, int height, long n,
                                                      const texture::Palette& palette);

// Creates or truncates name and writes headers and the n pixel bytes (in
// pieces of 60000). False when the file cannot be created or written.
bool write_bmp(std::string_view name, int width, int height, const std::uint8_t* pixels, long n,
               const texture::Palette& palette);

}  // namespace texout
