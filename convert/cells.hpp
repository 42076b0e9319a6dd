// Sprite cells as PNG pictures: an 8-bit palette picture of the PAL's
// colours (each component times 4, as TEXOUT writes them) with entry 0
// transparent (tRNS), and the frame's insertion point and flip in a text
// chunk `brelk-insert` = "X Y FLIP". Read back, colours are matched to the
// palette by colour/convert.hpp with index 0 kept for transparent pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "colour/convert.hpp"
#include "sprite/sprite.hpp"
#include "texture/pal.hpp"

namespace convert {

constexpr const char* kInsertKeyword = "brelk-insert";

// The PNG of a cell as stored (not mirrored); empty when it cannot be made.
std::vector<std::uint8_t> cell_png(const sprite::Cell& cell, const sprite::Frame& frame,
                                   const texture::Palette& pal);

// "X Y FLIP", and back; false for anything else (three integers, FLIP 0 or 1).
std::string insert_text(const sprite::Frame& frame);
bool parse_insert(std::string_view text, sprite::Frame& frame);

struct CellPicture {
    sprite::Cell cell;
    sprite::Frame frame;      // the chunk's insertion point and flip
    bool has_insert = false;  // whether the picture holds a sound chunk
    bool bad_insert = false;  // it holds one that cannot be read
};

// Decodes a picture into a cell of palette indices. Empty, or what is wrong
// (for "<name> <reason>"). May throw std::bad_alloc.
std::string cell_from_picture(std::span<const std::uint8_t> file, const texture::Palette& pal,
                              const colour::Conversion& how, CellPicture& out);

// The insertion point that puts the anchor at the middle of the cell's
// bottom edge.
sprite::Frame bottom_centre(const sprite::Cell& cell);

}  // namespace convert
