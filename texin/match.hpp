// Colour matching: each BMP colour index goes to the nearest PAL entry under
// d = R (ri - rj)^2 + G (gi - gj)^2 + B (bi - bj)^2, with the BMP components
// divided by 4 and the PAL components as read. Among equally near entries the
// lowest index wins, except that the entry with the BMP colour's own index
// wins every tie it takes part in; an index whose distances all reach
// 999999999 maps to 0. Distances are 64-bit, so no 16-bit weight and no
// component overflows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "texture/pal.hpp"

namespace texin {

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
// index; a colour whose alpha is below half goes to 0. Each distinct colour
// is searched for once and then kept.
class ColourMatcher {
  public:
    ColourMatcher(const texture::Palette& pal, const Weights& w);

    std::uint8_t match(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        if (a < 128) return 0;
        const unsigned key = (r >> 2u) << 12u | (g >> 2u) << 6u | (b >> 2u);
        std::uint64_t& word = known_[key >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (key & 63);
        if ((word & bit) == 0) {
            cache_[key] = nearest(key);
            word |= bit;
        }
        return cache_[key];
    }

  private:
    std::uint8_t nearest(unsigned key);
    // The entries of cell c, listed when first needed.
    void list_cell(unsigned c);

    // The palette by component, and whether every distance fits 32 bits.
    std::array<std::int32_t, texture::PAL_ENTRIES> red_{}, green_{}, blue_{};
    Weights w_;
    bool narrow_ = true;
    // With weights of no sign below 0: the 6-bit colour space in cells of
    // 4 x 4 x 4 colours, each with the entries that can be nearest to a
    // colour in it (those no farther from the cell than the farthest corner
    // of the entry whose farthest corner is nearest), in index order.
    bool by_cells_ = false;
    struct Cell {
        std::uint32_t first = 0;
        std::uint16_t count = 0;
        bool listed = false;
    };
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> candidates_;
    std::vector<long long> near_, far_;
    // One entry a 6-bit colour, valid where its bit in known_ is set.
    std::vector<std::uint8_t> cache_;
    std::vector<std::uint64_t> known_;
};

}  // namespace texin
