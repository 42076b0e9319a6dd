// BM textures from pictures: a simple BM as TEXIN writes it, a multiple BM
// of cells each of its own size, and either made over a template BM whose
// bytes a picture cannot hold (header fields, animation, cell table and
// cell headers, anything after the cells) are kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace convert {

// A picture's palette indices column by column from the left, each column
// bottom row first, as BM stores them.
struct Columns {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Rows from the top (width * height) into columns.
Columns columns_of(int width, int height, std::span<const std::uint8_t> rows);

// TEXIN's simple BM: its header and the pixels.
std::vector<std::uint8_t> simple_bm(const Columns& picture);

// A multiple BM: a header of WIDTH 1, HEIGHT the size of the data area (at
// most 32767, so never 1), CELLS the count, DATASIZE the data area's size;
// ANIMATION 0 and a cell table of 9 zero bytes; each cell's header the bytes
// 4 to 31 of TEXIN's simple header for its size. Empty when a cell holds
// more than 65535 pixels or there are more than 32767 cells.
std::vector<std::uint8_t> multiple_bm(const std::vector<Columns>& cells);

// The template's bytes with the pixels of the pictures in place of its own:
// a simple template takes one picture of its size, a multiple one as many
// pictures as it has cells, each of its cell's size. Empty, or why not.
std::string over_template(std::span<const std::uint8_t> templ, const std::vector<Columns>& pictures,
                          std::vector<std::uint8_t>& out);

}  // namespace convert
