// The weighted nearest-colour search of TEXIN.
#include "texin/match.hpp"

namespace texin {

texture::Palette convert_colour_table(const std::array<std::uint8_t, 1024>& colours) {
    texture::Palette out;
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        out[i].red = static_cast<std::uint8_t>(colours[4 * i + 2] / 4);
        out[i].green = static_cast<std::uint8_t>(colours[4 * i + 1] / 4);
        out[i].blue = static_cast<std::uint8_t>(colours[4 * i] / 4);
    }
    return out;
}

long long colour_distance(const texture::PAL_ENTRY& a, const texture::PAL_ENTRY& b,
                          const Weights& w) {
    const long long dr = a.red - b.red;
    const long long dg = a.green - b.green;
    const long long db = a.blue - b.blue;
    return w.red * dr * dr + w.green * dg * dg + w.blue * db * db;
}

ColorMap match_colours(const texture::Palette& converted, const texture::Palette& pal,
                       const Weights& w) {
    ColorMap map{};
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        long long best = 999999999;
        for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
            const long long d = colour_distance(converted[i], pal[j], w);
            // The entry of the same index also wins a tie.
            if (j != i ? d < best : d <= best) {
                best = d;
                map[i] = static_cast<std::uint8_t>(j);
            }
        }
    }
    return map;
}

}  // namespace texin
