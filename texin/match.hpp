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

}  // namespace texin
