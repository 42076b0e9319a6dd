// Making colour maps from palettes.
#include "convert/colour_map.hpp"

namespace convert {

// Shades the palette once per light level and matches each shaded colour back to the unshaded
// palette, laying the tables end to end; linear_tail then fills the bytes behind them.
ColourMap make_colour_map(const texture::Palette& pal, const colour::Weights& w) {
    ColourMap map{};
    for (int level = 0; level < kLightLevels; ++level) {
        texture::Palette scaled;
        for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
            auto scale = [level](int c) {
                // Adding 15 before dividing by 31 rounds to the nearest: 63 at level 16 gives 1023
                // / 31 = 33.
                return static_cast<std::uint8_t>((c * level + (kLightLevels - 1) / 2) /
                                                 (kLightLevels - 1));
            };
            scaled[i] = {scale(pal[i].red), scale(pal[i].green), scale(pal[i].blue)};
        }
        const colour::ColorMap row = colour::match_colours(scaled, pal, w);
        std::copy(row.begin(), row.end(), map.begin() + level * 256);
    }
    linear_tail(map);
    return map;
}

void linear_tail(ColourMap& map) {
    // The division truncates, so each level lasts four bytes: k 0 to 3 give 31, k 124 to 127 give
    // 0.
    for (std::size_t k = 0; k < kCmpTail; ++k)
        map[kCmpTables + k] = static_cast<std::uint8_t>(31 - 32 * k / kCmpTail);
}

}  // namespace convert
