// The weighted nearest-colour search of TEXIN.
#include "texin/match.hpp"

#include <algorithm>
#include <cstdlib>

namespace texin {

// The table stores blue first, so entry 2 has its red at byte 4 * 2 + 2 = 10. Dividing by 4
// truncates 0 to 255 into 0 to 63: 255 gives 63 and 7 gives 1.
texture::Palette convert_colour_table(const std::array<std::uint8_t, 1024>& colours) {
    texture::Palette out;
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        out[i].red = static_cast<std::uint8_t>(colours[4 * i + 2] / 4);
        out[i].green = static_cast<std::uint8_t>(colours[4 * i + 1] / 4);
        out[i].blue = static_cast<std::uint8_t>(colours[4 * i] / 4);
    }
    return out;
}

// The differences are widened first, so every product is 64-bit. With weights 1, 2, 1, the colours
// (10, 20, 30) and (12, 17, 30) are 4 + 18 + 0 = 22 apart. A negative weight can make the sum
// negative.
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
        // If entries 2, 5 and 9 are equally near to colour 5, entry 2 is taken first, 5 replaces
        // it through the <= and 9 fails the strict <.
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

namespace {

// Must divide 64, or the cells would not cover all the levels.
constexpr int CELL = 4;           // 6-bit levels a cell spans
constexpr int CELLS = 64 / CELL;  // cells a component

// Adds the weighted squares of the nearest and the farthest gap between p
// and the levels lo to lo + CELL - 1.
void gaps(long long p, long long lo, long long w, long long& near, long long& far) {
    const long long hi = lo + CELL - 1;
    // For levels 8 to 11, p = 14 gives gaps 3 and 6, while p = 9 lies inside and gives 0 and 2.
    // The farthest level is always one of the two ends.
    const long long n = p < lo ? lo - p : p > hi ? p - hi : 0;
    const long long f = std::max(std::llabs(p - lo), std::llabs(p - hi));
    near += w * n * n;
    far += w * f * f;
}

// All 256 distances at once (so that the compiler can use vector
// instructions), then the first of the smallest.
template <typename T>
std::uint8_t first_nearest(const std::int32_t* red, const std::int32_t* green,
                           const std::int32_t* blue, T r, T g, T b, const Weights& w) {
    T d[texture::PAL_ENTRIES];
    const T wr = w.red, wg = w.green, wb = w.blue;
    for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
        const T dr = r - red[j], dg = g - green[j], db = b - blue[j];
        d[j] = wr * dr * dr + wg * dg * dg + wb * db * db;
    }
    T best = d[0];
    // Only the minimum is kept here, not its index. The scan below must stop, since best is a copy
    // of one of the distances, and it stops at the lowest index among ties.
    for (int j = 1; j < texture::PAL_ENTRIES; ++j) best = d[j] < best ? d[j] : best;
    int j = 0;
    while (d[j] != best) ++j;
    return static_cast<std::uint8_t>(j);
}

}  // namespace

ColourMatcher::ColourMatcher(const texture::Palette& pal, const Weights& w)
    : w_(w), cache_(1u << 18), known_((1u << 18) / 64) {
    for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
        red_[j] = pal[j].red;
        green_[j] = pal[j].green;
        blue_[j] = pal[j].blue;
        // 3 * 32768 * 63 * 63 still fits 32 bits; larger components may not.
        if (pal[j].red > 63 || pal[j].green > 63 || pal[j].blue > 63) narrow_ = false;
    }
    // A negative weight would make a wider gap count as nearer, and the near and far bounds of a
    // cell would no longer hold.
    by_cells_ = w.red >= 0 && w.green >= 0 && w.blue >= 0;
    if (by_cells_) cells_.resize(CELLS * CELLS * CELLS);
}

void ColourMatcher::list_cell(unsigned c) {
    // The first call fills both tables for all the cells; later calls only add up three rows of
    // each.
    if (near_.empty()) {
        // Per entry, component and cell position: the two gaps, weighted.
        near_.resize(3 * CELLS * texture::PAL_ENTRIES);
        far_.resize(near_.size());
        const std::int32_t* values[3] = {red_.data(), green_.data(), blue_.data()};
        const long long weights[3] = {w_.red, w_.green, w_.blue};
        for (int k = 0; k < 3; ++k)
            for (int at = 0; at < CELLS; ++at)
                for (int j = 0; j < texture::PAL_ENTRIES; ++j) {
                    long long n = 0, f = 0;
                    gaps(values[k][j], at * CELL, weights[k], n, f);
                    // Component 1, position 2, entry 5 is at (16 + 2) * 256 + 5 = 4613.
                    const std::size_t i = (k * CELLS + at) * texture::PAL_ENTRIES + j;
                    near_[i] = n;
                    far_[i] = f;
                }
    }
    // Undoes the packing in nearest(): cell 291 is red 1, green 2, blue 3, as (1 * 16 + 2) * 16 +
    // 3 = 291.
    const unsigned at[3] = {c / (CELLS * CELLS), c / CELLS % CELLS, c % CELLS};
    const long long* n[3];
    const long long* f[3];
    for (int k = 0; k < 3; ++k) {
        n[k] = &near_[(k * CELLS + at[k]) * texture::PAL_ENTRIES];
        f[k] = &far_[(k * CELLS + at[k]) * texture::PAL_ENTRIES];
    }
    // Some entry is within bound of every colour in the cell, so one whose nearest gap exceeds it
    // can never win there. The <= below keeps possible ties, and also the entry that set the
    // bound, so no list is empty.
    long long bound = f[0][0] + f[1][0] + f[2][0];
    for (int j = 1; j < texture::PAL_ENTRIES; ++j)
        bound = std::min(bound, f[0][j] + f[1][j] + f[2][j]);
    Cell& cell = cells_[c];
    // The lists share one growing vector, so a cell keeps an index; a pointer would dangle when
    // push_back reallocates.
    cell.first = static_cast<std::uint32_t>(candidates_.size());
    for (int j = 0; j < texture::PAL_ENTRIES; ++j)
        if (n[0][j] + n[1][j] + n[2][j] <= bound)
            candidates_.push_back(static_cast<std::uint8_t>(j));
    // All 256 entries may qualify, a count that 8 bits could not hold.
    cell.count = static_cast<std::uint16_t>(candidates_.size() - cell.first);
    cell.listed = true;
}

std::uint8_t ColourMatcher::nearest(unsigned key) {
    // Levels 50, 25, 12 arrive as key 50 * 4096 + 25 * 64 + 12 = 206412 and fall in cell (12 * 16
    // + 6) * 16 + 3 = 3171.
    const int r = static_cast<int>(key >> 12), g = static_cast<int>((key >> 6) & 63),
              b = static_cast<int>(key & 63);
    if (by_cells_) {
        // Entries left out of the cell's list are farther than its best.
        const unsigned c = (r / CELL * CELLS + g / CELL) * CELLS + b / CELL;
        if (!cells_[c].listed) list_cell(c);
        // -1 can mark "none yet" only because distances on this path are never negative.
        long long best = -1;
        std::uint8_t found = 0;
        const std::uint32_t end = cells_[c].first + cells_[c].count;
        for (std::uint32_t i = cells_[c].first; i < end; ++i) {
            const int j = candidates_[i];
            const long long dr = r - red_[j], dg = g - green_[j], db = b - blue_[j];
            const long long d = w_.red * dr * dr + w_.green * dg * dg + w_.blue * db * db;
            // Candidates are in index order, so the strict < leaves a tie with the lowest index.
            if (best < 0 || d < best) {
                best = d;
                found = static_cast<std::uint8_t>(j);
            }
        }
        return found;
    }
    // Reached only when some weight is negative; all the entries are then compared.
    if (narrow_)
        return first_nearest<std::int32_t>(red_.data(), green_.data(), blue_.data(), r, g, b, w_);
    return first_nearest<std::int64_t>(red_.data(), green_.data(), blue_.data(), r, g, b, w_);
}

}  // namespace texin
