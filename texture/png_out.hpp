// BM pixels as PNG pictures, as TEXOUT writes them when the output name ends
// in .png (and the OBJ exports their textures): 8-bit palette pictures with
// the PAL's colours (each component times 4, kept to 8 bits, as for BMP)
// and no transparency, rows top row first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "texture/pal.hpp"

namespace texture {

// A name that ends in ".png", in any case.
bool is_png_name(std::string_view name);

// NAME.png -> NAME-NN.png, the cell number k in two digits or more.
std::string png_cell_name(std::string_view name, int k);

// Creates or replaces name with the W x H image of bm (column order, each
// column bottom row first). False when the file cannot be written, or a side
// is 0 (a PNG picture holds at least one pixel).
bool write_png(std::string_view name, int width, int height, const std::uint8_t* bm,
               const texture::Palette& palette);

}  // namespace texture
