// Colour matching: each BMP colour index goes to the nearest PAL entry under
// d = R (ri - rj)^2 + G (gi - gj)^2 + B (bi - bj)^2, with the BMP components
// divided by 4 and the PAL components as read. Among equally near entries the
// lowest index wins, except that the entry with the BMP colour's own index
// wins every tie it takes part in; an index whose distances all reach
// 999999999 maps to 0. Distances are 64-bit, so no 16-bit weight and no
// component overflows.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "texture/pal.hpp"

namespace colour {

struct Weights {
    std::int16_t red = 1;
    std::int16_t green = 1;
    std::int16_t blue = 1;
};

using ColorMap = std::array<std::uint8_t, 256>;

// The BMP colour table (blue, green, red, reserved) as (red, green, blue)
// triples, each component divided by 4.
texture::Palette convert_colour_table(const std::array<std::uint8_t, 1024>& colours);

long long colour_distance(const texture::PAL_ENTRY& a, const texture::PAL_ENTRY& b,
                          const Weights& w);

ColorMap match_colours(const texture::Palette& converted, const texture::Palette& pal,
                       const Weights& w);

// Pictures without a palette: each colour, its components divided by 4,
// goes to the nearest PAL entry under the same distance, ties to the lowest
// index; a colour whose alpha is below half goes to 0. The 6-bit colour
// space is matched in cells of 4 x 4 x 4 colours, a whole cell at once the
// first time one of its colours is met, and kept.
class ColourMatcher {
  public:
    ColourMatcher(const texture::Palette& pal, const Weights& w);

    std::uint8_t match(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        if (a < 128) return 0;
        const unsigned cell = (r >> 4u) << 8u | (g >> 4u) << 4u | (b >> 4u);
        if (!ready_[cell]) fill_cell(cell);
        const unsigned within = (r >> 2u & 3u) << 4u | (g >> 2u & 3u) << 2u | (b >> 2u & 3u);
        return cache_[cell << 6u | within];
    }

    // n pixels of red, green, blue and alpha (bytes 4) or of red, green and
    // blue (bytes 3) to their entries.
    void match_row(const std::uint8_t* pixels, int bytes, int n, std::uint8_t* out);

    // Matches the cells not matched yet, as match would when it meets them,
    // until stop is set; true when every cell is matched. Allocates nothing,
    // so it may run on a thread of its own while nothing else uses the
    // matcher.
    bool fill_all(const std::atomic<bool>& stop);

  private:
    template <int BYTES>
    void match_pixels(const std::uint8_t* pixels, int n, std::uint8_t* out);
    // Matches the 64 colours of cell c.
    void fill_cell(unsigned c);
    // The entries that can be nearest to a colour of cell c, in index order.
    int cell_candidates(unsigned c, std::uint8_t* list);

    // The palette by component, and whether every distance fits 32 bits.
    std::array<std::int32_t, texture::PAL_ENTRIES> red_{}, green_{}, blue_{};
    Weights w_;
    bool narrow_ = true;
    // With weights of no sign below 0, a cell's candidates are the entries
    // no farther from the cell than the farthest corner of the entry whose
    // farthest corner is nearest; otherwise every entry.
    bool by_bounds_ = false;
    // Per component, cell position and entry: the weighted squares of the
    // nearest and farthest gap between the entry and the cell.
    std::vector<std::int32_t> near_, far_;
    // The same for blocks of 4 x 4 x 4 cells, and each block's entries
    // that can be nearest to one of its colours (a count of -1 until
    // listed), from which its cells' are chosen.
    std::vector<std::int32_t> block_near_, block_far_;
    std::vector<std::uint8_t> block_lists_;
    std::vector<int> block_counts_;
    // One entry a 6-bit colour, cell by cell (so that near colours lie
    // close together), valid where the cell is ready.
    std::vector<std::uint8_t> cache_;
    std::vector<std::uint8_t> ready_;
};

}  // namespace colour
