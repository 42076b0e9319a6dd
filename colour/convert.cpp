// Pictures into palette indices: nearest colours or error diffusion.
#include "colour/convert.hpp"

#include <algorithm>
#include <memory>

#include "toolkit/toolkit.hpp"

namespace colour {

// Turns a decoded picture into one palette index per pixel, top row first, under weights read from
// the settings. to_indices sizes the result and hands it to nearest or to diffused. nearest sends
// palette pictures through a map of 256 entries and other pictures row by row through the matcher,
// while diffused expands the picture to RGBA and picks pixel by pixel, because each colour depends
// on errors left by earlier ones. On both paths an opaque pixel that matched 0 is searched again
// by nearest_but_zero when 0 is kept for transparency.
Weights read_weights(const char* ini) {
    Weights w;
    w.red = static_cast<std::int16_t>(ReadIniInt("TEXOUT-RGB", "R", 1, ini));
    w.green = static_cast<std::int16_t>(ReadIniInt("TEXOUT-RGB", "G", 1, ini));
    w.blue = static_cast<std::int16_t>(ReadIniInt("TEXOUT-RGB", "B", 1, ini));
    return w;
}

// The search starts at entry 1 and replaces only on a strictly smaller distance, so the lowest
// index keeps a tie. If entries 5 and 9 are equally near and own is 9, the loop finds 5 and the
// last test changes it to 9. An own of 0 or -1 is ignored, which also keeps -1 from indexing pal.
int nearest_but_zero(const texture::Palette& pal, const Weights& w, const texture::PAL_ENTRY& c,
                     int own) {
    int found = 1;
    long long best = colour_distance(c, pal[1], w);
    for (int j = 2; j < texture::PAL_ENTRIES; ++j) {
        const long long d = colour_distance(c, pal[j], w);
        if (d < best) best = d, found = j;
    }
    if (own >= 1 && colour_distance(c, pal[own], w) == best) found = own;
    return found;
}

namespace {

// Opaque colours of 8-bit components to entries: TEXIN's matcher, and for
// sprite cells the nearest entry but 0 where that gives 0, each such
// 6-bit colour searched for once.
class Picker {
  public:
    // The palette and the conversion are held by reference, so both must outlive the picker.
    Picker(const texture::Palette& pal, const Conversion& how)
        : pal_(pal), how_(how), matcher_(pal, how.weights) {}

    // Alpha is passed as 255, so a 0 from the matcher is a real match with entry 0 and not its
    // answer for a transparent pixel.
    std::uint8_t pick(unsigned r, unsigned g, unsigned b) {
        const std::uint8_t index =
            matcher_.match(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(b), 255);
        return index == 0 && how_.zero_is_transparent ? instead_of_zero(r >> 2, g >> 2, b >> 2)
                                                      : index;
    }

    ColourMatcher& matcher() { return matcher_; }

    // Components must be 6-bit (0 to 63), or their bits would overlap in the slot number: (1, 2,
    // 3) gives 4096 + 128 + 3 = 4227. The table is allocated at the first call. 0 can mark an
    // unsearched slot because the search returns 1 to 255.
    std::uint8_t instead_of_zero(unsigned r, unsigned g, unsigned b) {
        if (fallback_.empty()) fallback_.assign(1u << 18, 0);
        std::uint8_t& slot = fallback_[r << 12 | g << 6 | b];
        if (slot == 0)
            slot = static_cast<std::uint8_t>(
                nearest_but_zero(pal_, how_.weights,
                                 {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                  static_cast<std::uint8_t>(b)}));
        return slot;
    }

  private:
    const texture::Palette& pal_;
    const Conversion& how_;
    ColourMatcher matcher_;
    std::vector<std::uint8_t> fallback_;  // 0: not searched yet
};

// The picture as red, green, blue and alpha, top row first.
std::vector<std::uint8_t> rgba_of(const picture::Picture& p) {
    const std::size_t w = static_cast<std::size_t>(p.width);
    std::vector<std::uint8_t> out(w * p.height * 4);
    for (int t = 0; t < p.height; ++t) {
        // Row 0 of the picture is its bottom row, so the rows are taken in reverse.
        const std::uint8_t* row = p.row(p.height - 1 - t);
        std::uint8_t* to = out.data() + t * w * 4;
        for (std::size_t x = 0; x < w; ++x, to += 4) {
            if (p.indexed) {
                const unsigned i = row[x];
                to[0] = p.colours[4 * i + 2], to[1] = p.colours[4 * i + 1];
                to[2] = p.colours[4 * i], to[3] = p.alpha[i];
            } else {
                const std::uint8_t* c = row + x * p.colour_bytes;
                to[0] = c[0], to[1] = c[1], to[2] = c[2];
                to[3] = p.colour_bytes == 4 ? c[3] : 255;
            }
        }
    }
    return out;
}

void nearest(const picture::Picture& p, const texture::Palette& pal, const Conversion& how,
             std::uint8_t* out) {
    const std::size_t w = static_cast<std::size_t>(p.width);
    if (p.indexed) {
        // Each table colour is matched once, and the pixels then need only a lookup. Transparent
        // indices are set to 0 before the test for opaque ones, so they are not moved off 0.
        ColorMap map = match_colours(convert_colour_table(p.colours), pal, how.weights);
        const texture::Palette table = convert_colour_table(p.colours);
        for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
            if (p.alpha[i] < 128)
                map[i] = 0;
            else if (map[i] == 0 && how.zero_is_transparent)
                map[i] = static_cast<std::uint8_t>(nearest_but_zero(pal, how.weights, table[i], i));
        }
        for (int t = 0; t < p.height; ++t) {
            const std::uint8_t* row = p.row(p.height - 1 - t);
            for (std::size_t x = 0; x < w; ++x) out[t * w + x] = map[row[x]];
        }
        return;
    }
    Picker picker(pal, how);
    for (int t = 0; t < p.height; ++t) {
        const std::uint8_t* row = p.row(p.height - 1 - t);
        std::uint8_t* to = out + t * w;
        picker.matcher().match_row(row, p.colour_bytes, p.width, to);
        // match_row also writes 0 for transparent pixels, so alpha is read again below to find the
        // opaque ones. Pixels of 3 bytes have no alpha, and c[3] would lie in the next pixel.
        if (!how.zero_is_transparent) continue;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* c = row + x * p.colour_bytes;
            if (to[x] == 0 && (p.colour_bytes == 3 || c[3] >= 128))
                to[x] = picker.instead_of_zero(c[0] >> 2, c[1] >> 2, c[2] >> 2);
        }
    }
}

// Floyd-Steinberg, rows from the top, each from the left: the error of a
// pixel (its colour with the error it received, less its entry's colour,
// each component times 4 as the suite shows it) goes 7/16 to the right,
// 3/16 below left, 5/16 below and 1/16 below right, never to a transparent
// pixel. Errors are kept in sixteenths.
void diffused(const picture::Picture& p, const texture::Palette& pal, const Conversion& how,
              std::uint8_t* out) {
    const std::vector<std::uint8_t> rgba = rgba_of(p);
    const int w = p.width;
    Picker picker(pal, how);
    // Two rows of errors, with a column of room on each side.
    std::vector<int> rows[2] = {std::vector<int>((w + 2) * 3), std::vector<int>((w + 2) * 3)};
    for (int t = 0; t < p.height; ++t) {
        std::vector<int>& here = rows[t & 1];
        std::vector<int>& below = rows[(t + 1) & 1];
        // The two buffers swap roles each row. This one still holds the errors used by the row
        // before, which must go before new ones are added.
        std::fill(below.begin(), below.end(), 0);
        const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(t) * w * 4;
        const std::uint8_t* next =
            t + 1 < p.height ? src + static_cast<std::size_t>(w) * 4 : nullptr;
        auto opaque = [](const std::uint8_t* row, int x) { return row[x * 4 + 3] >= 128; };
        for (int x = 0; x < w; ++x) {
            std::uint8_t& to = out[static_cast<std::size_t>(t) * w + x];
            if (!opaque(src, x)) {
                to = 0;
                continue;
            }
            int value[3];
            for (int k = 0; k < 3; ++k) {
                // Pixel x has its errors at column x + 1. An e of 24 adds 32 / 16 = 2 and -24 adds
                // -2.
                const int e = here[(x + 1) * 3 + k];
                // Rounded to the nearest sixteenth either way.
                const int add = e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16);
                // The clamp keeps the value within a byte for pick, and what it cuts off is not
                // passed on as error.
                value[k] = std::clamp(src[x * 4 + k] + add, 0, 255);
            }
            to = picker.pick(static_cast<unsigned>(value[0]), static_cast<unsigned>(value[1]),
                             static_cast<unsigned>(value[2]));
            const int shown[3] = {pal[to].red * 4, pal[to].green * 4, pal[to].blue * 4};
            for (int k = 0; k < 3; ++k) {
                // A component of 255 shown by an entry of 63 (252) leaves 3, spread as 21, 9, 15
                // and 3 sixteenths, 48 in all. A share meant for a transparent pixel or one
                // outside the picture is dropped.
                const int e = value[k] - shown[k];
                if (x + 1 < w && opaque(src, x + 1)) here[(x + 2) * 3 + k] += 7 * e;
                if (next == nullptr) continue;
                if (x > 0 && opaque(next, x - 1)) below[x * 3 + k] += 3 * e;
                if (opaque(next, x)) below[(x + 1) * 3 + k] += 5 * e;
                if (x + 1 < w && opaque(next, x + 1)) below[(x + 2) * 3 + k] += e;
            }
        }
    }
}

}  // namespace

std::vector<std::uint8_t> to_indices(const picture::Picture& p, const texture::Palette& pal,
                                     const Conversion& how) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(p.width) * p.height);
    if (out.empty()) return out;
    // Diffusion picks by colour alone, so a palette picture's own index wins ties only in nearest.
    if (how.dither)
        diffused(p, pal, how, out.data());
    else
        nearest(p, pal, how, out.data());
    return out;
}

}  // namespace colour
