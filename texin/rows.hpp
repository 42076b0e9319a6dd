// The BM columns of a picture's rows, and the matching of the rows of a
// picture without a palette: by one thread or a few once decoded, or one by
// one as a plain PNG's rows are read.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "colour/match.hpp"
#include "picture/picture.hpp"
#include "texture/bm.hpp"
#include "texture/pal.hpp"

namespace texin {

using colour::ColorMap;
using colour::ColourMatcher;
using colour::Weights;

// Fills the BM's columns from the picture's rows first to last - 1,
// strip by strip: match_row(row, out) gives the entries of a row of the
// picture into strip (room for STRIP rows), and each strip of rows is then
// written across into the columns, so that the column-order writes of the
// BM stay close together.
constexpr int STRIP = 16;

inline std::vector<std::uint8_t> strip_for(const picture::Picture& p) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(STRIP) * p.width);
}

// Writes rows of strip, the BM's rows y0 on (counted from the bottom),
// across into the columns of a BM of width x height.
inline void strip_to_columns(const std::uint8_t* strip, int rows, int y0, int width, int height,
                             std::uint8_t* bm) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t* column = bm + texture::pixel_offset(x, y0, height);
        for (int y = 0; y < rows; ++y) column[y] = strip[static_cast<std::size_t>(y) * width + x];
    }
}

template <typename F>
void by_strips(const picture::Picture& p, int first, int last, std::uint8_t* strip,
               std::uint8_t* bm, F&& match_row) {
    for (int y0 = first; y0 < last; y0 += STRIP) {
        const int rows = std::min(last - y0, STRIP);
        for (int y = 0; y < rows; ++y)
            match_row(p.row(y0 + y), strip + static_cast<std::size_t>(y) * p.width);
        strip_to_columns(strip, rows, y0, p.width, p.height, bm);
    }
}

// The BM's buffer: room for capacity pixels.
struct BmBuffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    long capacity = 0;
};

// The BM pixels of a plain PNG matched row by row as its rows are read (a
// large one's inflated meanwhile by another thread), each strip written
// into the columns when its last row comes: rows come top row first, so a
// strip's rows go into it from its top down. The cells are matched as met.
class PngColumns final : public picture::PlainRows {
  public:
    // The buffer is used when it has room, else replaced by one that has.
    PngColumns(const texture::Palette& pal, const Weights& weights, BmBuffer& bm)
        : pal_(pal), weights_(weights), bm_(bm) {}

    void size(int width, int height, int channels) override;
    void row(int y, const std::uint8_t* pixels) override;
    int width() const { return width_; }
    int height() const { return height_; }
    // Whether size found no memory for the BM (the rows are then dropped).
    bool no_memory() const { return no_memory_; }

  private:
    const texture::Palette& pal_;
    Weights weights_;
    BmBuffer& bm_;
    std::optional<ColourMatcher> matcher_;
    std::vector<std::uint8_t> strip_;
    int width_ = 0, height_ = 0, channels_ = 0;
    bool no_memory_ = false;
};

// The matching of a picture without a palette. Inflating a large
// true-colour PNG takes most of TEXIN's time: meanwhile a thread of its own
// matches cells (start). When it has matched every one by the time the
// picture is decoded, the matcher is only read, and the rows are matched by
// a few threads at once; otherwise it stops, and the cells left are matched
// as met, as they are without the thread.
class RowMatching {
  public:
    // One thread matches rows for every pixels_per_thread pixels of the
    // picture, up to kMaxMatchers.
    static constexpr long long kPixelsPerMatcher = 1LL << 20;
    RowMatching(const texture::Palette& pal, const Weights& weights,
                long long pixels_per_thread = kPixelsPerMatcher)
        : pal_(pal), weights_(weights), pixels_per_thread_(std::max(1LL, pixels_per_thread)) {}
    ~RowMatching() { stop(); }
    RowMatching(const RowMatching&) = delete;
    RowMatching& operator=(const RowMatching&) = delete;

    // Starts matching cells (throws std::bad_alloc).
    void start();
    // Waits until the thread has matched every cell.
    void finish_cells();
    // The picture's BM pixels, in column order, into bm.
    void to_bm(const picture::Picture& p, std::uint8_t* bm);

  private:
    void stop();
    // The most threads that match rows at once.
    static constexpr int kMaxMatchers = 4;

    const texture::Palette& pal_;
    Weights weights_;
    long long pixels_per_thread_;
    std::optional<ColourMatcher> matcher_;
    std::atomic<bool> stop_{false};
    // Set by the thread, read after it is joined.
    bool all_ready_ = false;
    std::thread filler_;
};

}  // namespace texin
