// The weighted nearest-colour search of TEXIN.
#include "colour/match.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace colour {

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

namespace {

// match_colours in T, wide enough for every distance: all 256 distances of
// a colour at once (so that the compiler can use vector instructions), then
// the rules of the search that keeps the first entry below 999999999 that
// is nearer than all before it, or its own index at a tie.
template <typename T>
ColorMap match_all(const texture::Palette& converted, const texture::Palette& pal,
                   const Weights& w) {
    constexpr T START = 999999999;
    T red[texture::PAL_ENTRIES], green[texture::PAL_ENTRIES], blue[texture::PAL_ENTRIES];
    for (int j = 0; j < texture::PAL_ENTRIES; ++j)
        red[j] = pal[j].red, green[j] = pal[j].green, blue[j] = pal[j].blue;
    const T wr = w.red, wg = w.green, wb = w.blue;
    ColorMap map{};
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        const T r = converted[i].red, g = converted[i].green, b = converted[i].blue;
        T d[texture::PAL_ENTRIES];
        for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
            const T dr = r - red[j], dg = g - green[j], db = b - blue[j];
            d[j] = wr * dr * dr + wg * dg * dg + wb * db * db;
        }
        T best = d[0];
        for (int j = 1; j < texture::PAL_ENTRIES; ++j) best = d[j] < best ? d[j] : best;
        if (d[i] == best && best <= START) {
            map[i] = static_cast<std::uint8_t>(i);
        } else if (best < START) {
            int j = 0;
            while (d[j] != best) ++j;
            map[i] = static_cast<std::uint8_t>(j);
        }
    }
    return map;
}

bool within_6_bits(const texture::Palette& p) {
    return std::all_of(p.begin(), p.end(), [](const texture::PAL_ENTRY& e) {
        return e.red <= 63 && e.green <= 63 && e.blue <= 63;
    });
}

}  // namespace

ColorMap match_colours(const texture::Palette& converted, const texture::Palette& pal,
                       const Weights& w) {
    // 3 * 32768 * 63 * 63 still fits 32 bits; larger components may not.
    if (within_6_bits(converted) && within_6_bits(pal))
        return match_all<std::int32_t>(converted, pal, w);
    return match_all<long long>(converted, pal, w);
}

namespace {

constexpr int CELL = 4;           // 6-bit levels a cell spans
constexpr int CELLS = 64 / CELL;  // cells a component
constexpr int BLOCK = 16;         // levels a block of cells spans
constexpr int BLOCKS = 64 / BLOCK;

// Adds the weighted squares of the nearest and the farthest gap between p
// and the levels lo to lo + span - 1.
void gaps(long long p, long long lo, long long span, long long w, long long& near, long long& far) {
    const long long hi = lo + span - 1;
    const long long n = p < lo ? lo - p : p > hi ? p - hi : 0;
    const long long f = std::max(std::llabs(p - lo), std::llabs(p - hi));
    near += w * n * n;
    far += w * f * f;
}

// The first nearest of the candidates (in index order) for each of the 64
// colours from (r, g, b) on, colour (r + i, g + j, b + k) at 16 i + 4 j + k.
// A distance is the sum of one weighted square a component, each taken
// from four precomputed ones; T is wide enough for every distance.
template <typename T>
void first_nearest(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue,
                   const std::uint8_t* candidates, int count, int r, int g, int b, const Weights& w,
                   std::uint8_t* found) {
    // Every distance lies below the start, so the first candidate takes all.
    T best[CELL * CELL * CELL];
    T which[CELL * CELL * CELL] = {};
    std::fill(std::begin(best), std::end(best), std::numeric_limits<T>::max());
    for (int n = 0; n < count; ++n) {
        const int j = candidates[n];
        T dr[CELL], dg[CELL], db[CELL];
        for (int i = 0; i < CELL; ++i) {
            const T vr = r + i - red[j], vg = g + i - green[j], vb = b + i - blue[j];
            dr[i] = w.red * vr * vr;
            dg[i] = w.green * vg * vg;
            db[i] = w.blue * vb * vb;
        }
        for (int i = 0; i < CELL; ++i)
            for (int k = 0; k < CELL; ++k) {
                const T rg = dr[i] + dg[k];
                T* to = best + (i * CELL + k) * CELL;
                T* at = which + (i * CELL + k) * CELL;
                for (int l = 0; l < CELL; ++l) {
                    const T d = rg + db[l];
                    // Strictly nearer: the lower index keeps a tie.
                    const bool nearer = d < to[l];
                    to[l] = nearer ? d : to[l];
                    at[l] = nearer ? j : at[l];
                }
            }
    }
    for (int i = 0; i < CELL * CELL * CELL; ++i) found[i] = static_cast<std::uint8_t>(which[i]);
}

// Of the entries from[0..count), those that can be nearest to a colour of
// a span of the colour space, from the gaps of each entry to the span by
// component; S holds a sum of three gaps. Entries left out are farther
// from every colour of the span than the bound, which one entry reaches
// from all of them.
template <typename S>
int prune(const std::int32_t* const* n, const std::int32_t* const* f, const std::uint8_t* from,
          int count, std::uint8_t* list) {
    S bound = std::numeric_limits<S>::max();
    for (int i = 0; i < count; ++i) {
        const int j = from[i];
        const S far = S{f[0][j]} + f[1][j] + f[2][j];
        bound = far < bound ? far : bound;
    }
    int kept = 0;
    // Every entry is written, the next one over it unless it is kept.
    for (int i = 0; i < count; ++i) {
        const int j = from[i];
        list[kept] = static_cast<std::uint8_t>(j);
        kept += S{n[0][j]} + n[1][j] + n[2][j] <= bound;
    }
    return kept;
}

// The gaps of every entry to every span of `span` levels, by component.
void fill_gaps(const std::int32_t* const* values, const Weights& w, int span,
               std::vector<std::int32_t>& near, std::vector<std::int32_t>& far) {
    const int spans = 64 / span;
    near.resize(3 * spans * texture::PAL_ENTRIES);
    far.resize(near.size());
    const long long weights[3] = {w.red, w.green, w.blue};
    for (int k = 0; k < 3; ++k)
        for (int at = 0; at < spans; ++at)
            for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
                long long n = 0, f = 0;
                gaps(values[k][j], at * span, span, weights[k], n, f);
                const std::size_t i = (k * spans + at) * texture::PAL_ENTRIES + j;
                // A gap of 255 at the largest weight still fits 32 bits.
                near[i] = static_cast<std::int32_t>(n);
                far[i] = static_cast<std::int32_t>(f);
            }
}

}  // namespace

ColourMatcher::ColourMatcher(const texture::Palette& pal, const Weights& w)
    : w_(w), cache_(1u << 18), ready_(CELLS * CELLS * CELLS) {
    for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
        red_[j] = pal[j].red;
        green_[j] = pal[j].green;
        blue_[j] = pal[j].blue;
        // 3 * 32768 * 63 * 63 still fits 32 bits; larger components may not.
        if (pal[j].red > 63 || pal[j].green > 63 || pal[j].blue > 63) narrow_ = false;
    }
    by_bounds_ = w.red >= 0 && w.green >= 0 && w.blue >= 0;
    if (!by_bounds_) return;
    const std::int32_t* values[3] = {red_.data(), green_.data(), blue_.data()};
    fill_gaps(values, w_, CELL, near_, far_);
    fill_gaps(values, w_, BLOCK, block_near_, block_far_);
    block_lists_.resize(BLOCKS * BLOCKS * BLOCKS * texture::PAL_ENTRIES);
    block_counts_.assign(BLOCKS * BLOCKS * BLOCKS, -1);
}

int ColourMatcher::cell_candidates(unsigned c, std::uint8_t* list) {
    std::uint8_t all[texture::PAL_ENTRIES];
    for (int j = 0; j < texture::PAL_ENTRIES; ++j) all[j] = static_cast<std::uint8_t>(j);
    if (!by_bounds_) {
        std::memcpy(list, all, sizeof all);
        return texture::PAL_ENTRIES;
    }
    auto pruned = [&](const std::vector<std::int32_t>& near, const std::vector<std::int32_t>& far,
                      const unsigned* at, int spans, const std::uint8_t* from, int count,
                      std::uint8_t* to) {
        const std::int32_t* n[3];
        const std::int32_t* f[3];
        for (int k = 0; k < 3; ++k) {
            n[k] = &near[(k * spans + at[k]) * texture::PAL_ENTRIES];
            f[k] = &far[(k * spans + at[k]) * texture::PAL_ENTRIES];
        }
        return narrow_ ? prune<std::int32_t>(n, f, from, count, to)
                       : prune<std::int64_t>(n, f, from, count, to);
    };
    // The cell's entries are among those of its block of 4 x 4 x 4 cells:
    // an entry nearest to a colour of the cell is nearest to one of the
    // block, and the cell's bound taken over the block's entries alone is
    // no tighter than over all.
    const unsigned at[3] = {c / (CELLS * CELLS), c / CELLS % CELLS, c % CELLS};
    const unsigned block_at[3] = {at[0] / (BLOCK / CELL), at[1] / (BLOCK / CELL),
                                  at[2] / (BLOCK / CELL)};
    const unsigned block = (block_at[0] * BLOCKS + block_at[1]) * BLOCKS + block_at[2];
    std::uint8_t* block_list = &block_lists_[block * texture::PAL_ENTRIES];
    if (block_counts_[block] < 0)
        block_counts_[block] = pruned(block_near_, block_far_, block_at, BLOCKS, all,
                                      texture::PAL_ENTRIES, block_list);
    return pruned(near_, far_, at, CELLS, block_list, block_counts_[block], list);
}

void ColourMatcher::fill_cell(unsigned c) {
    std::uint8_t list[texture::PAL_ENTRIES];
    const int count = cell_candidates(c, list);
    const int r = static_cast<int>(c >> 8) * CELL, g = static_cast<int>((c >> 4) & 15) * CELL,
              b = static_cast<int>(c & 15) * CELL;
    std::uint8_t found[CELL * CELL * CELL];
    if (narrow_)
        first_nearest<std::int32_t>(red_.data(), green_.data(), blue_.data(), list, count, r, g, b,
                                    w_, found);
    else
        first_nearest<std::int64_t>(red_.data(), green_.data(), blue_.data(), list, count, r, g, b,
                                    w_, found);
    std::memcpy(&cache_[c * CELL * CELL * CELL], found, sizeof found);
    ready_[c] = 1;
}

bool ColourMatcher::fill_all(const std::atomic<bool>& stop) {
    for (unsigned c = 0; c < ready_.size(); ++c) {
        if (stop.load(std::memory_order_relaxed)) return false;
        if (!ready_[c]) fill_cell(c);
    }
    return true;
}

template <int BYTES>
void ColourMatcher::match_pixels(const std::uint8_t* pixels, int n, std::uint8_t* out) {
    // The tables by pointer: a store to out could be one to the vectors.
    const std::uint8_t* cache = cache_.data();
    const std::uint8_t* ready = ready_.data();
    for (int i = 0; i < n; ++i, pixels += BYTES) {
        const unsigned r = pixels[0], g = pixels[1], b = pixels[2];
        const unsigned cell = (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
        if (!ready[cell]) fill_cell(cell);
        const unsigned within = (r >> 2 & 3) << 4 | (g >> 2 & 3) << 2 | (b >> 2 & 3);
        const std::uint8_t index = cache[cell << 6 | within];
        out[i] = BYTES == 4 && pixels[3] < 128 ? 0 : index;
    }
}

void ColourMatcher::match_row(const std::uint8_t* pixels, int bytes, int n, std::uint8_t* out) {
    if (bytes == 3)
        match_pixels<3>(pixels, n, out);
    else
        match_pixels<4>(pixels, n, out);
}

}  // namespace colour
