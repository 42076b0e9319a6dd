// Colour maps (.CMP): 32 tables of 256 palette indices, one a light level
// (0 the darkest, 31 full light), then 128 bytes of the headlight's
// fall-off, 8320 bytes in all.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "colour/match.hpp"
#include "texture/pal.hpp"

namespace convert {

constexpr int kLightLevels = 32;
constexpr std::size_t kCmpTables = kLightLevels * 256;
constexpr std::size_t kCmpTail = 128;
constexpr std::size_t kCmpSize = kCmpTables + kCmpTail;

using ColourMap = std::array<std::uint8_t, kCmpSize>;

// Level L of colour i: the nearest palette entry (TEXIN's palette rule:
// the entry's own index wins its ties, else the lowest) to the colour with
// each component scaled by L / 31, rounded to the nearest. Level 31 maps
// every colour to itself.
ColourMap make_colour_map(const texture::Palette& pal, const colour::Weights& w);

// The tail written without a template: a linear ramp of light levels from
// 31 down to 0, byte k being 31 - 32 k / 128.
void linear_tail(ColourMap& map);

}  // namespace convert
