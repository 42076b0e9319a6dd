// Matching the rows of a picture without a palette, by one thread or a
// few, or as they are read.
#include "texin/rows.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace texin {

void RowMatching::start() {
    matcher_.emplace(pal_, weights_);
    try {
        filler_ = std::thread([this] { all_ready_ = matcher_->fill_all(stop_); });
    } catch (const std::system_error&) {
    }
}

void RowMatching::finish_cells() {
    if (filler_.joinable()) filler_.join();
}

void RowMatching::stop() {
    stop_ = true;
    if (filler_.joinable()) filler_.join();
}

void RowMatching::to_bm(const picture::Picture& p, std::uint8_t* bm) {
    if (!matcher_) matcher_.emplace(pal_, weights_);
    ColourMatcher& m = *matcher_;
    auto rows = [&m, &p, bm](int first, int last, std::uint8_t* strip) {
        by_strips(p, first, last, strip, bm, [&](const std::uint8_t* row, std::uint8_t* out) {
            m.match_row(row, p.colour_bytes, p.width, out);
        });
    };
    stop();
    // With every cell matched the matcher is only read: the rows go to a
    // few threads at once, each a run of whole strips, one thread for every
    // pixels_per_thread_ pixels and no more than there are strips or cores
    // (on a busy machine a thread of its own waits for a core longer than
    // one such share takes). Otherwise this thread matches them all.
    const int strips_in_picture = (p.height + STRIP - 1) / STRIP;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const long long by_work = 1LL * p.width * p.height / pixels_per_thread_;
    const int count =
        all_ready_ ? static_cast<int>(std::max<long long>(
                         1, std::min<long long>({kMaxMatchers, cores, strips_in_picture, by_work})))
                   : 1;
    // Nothing below allocates or throws while the other threads run.
    std::vector<std::vector<std::uint8_t>> strips;
    for (int i = 0; i < count; ++i) strips.push_back(strip_for(p));
    std::vector<std::thread> others;
    others.reserve(static_cast<std::size_t>(count));
    const int per = (strips_in_picture + count - 1) / count * STRIP;
    // The rows from `taken` on are this thread's too: those of threads
    // that could not be started.
    int taken = std::min(p.height, per);
    for (int t = 1; t < count && taken < p.height; ++t) {
        const int last = std::min(p.height, taken + per);
        try {
            others.emplace_back(rows, taken, last, strips[static_cast<std::size_t>(t)].data());
        } catch (const std::system_error&) {
            break;
        }
        taken = last;
    }
    rows(0, std::min(p.height, per), strips[0].data());
    if (taken < p.height) rows(taken, p.height, strips[0].data());
    for (std::thread& other : others) other.join();
}

void PngColumns::size(int width, int height, int channels) {
    width_ = width;
    height_ = height;
    channels_ = channels;
    const long count = static_cast<long>(width) * height;
    if (count > bm_.capacity) {
        bm_.bytes = texture::allocate_unfilled_buffer(count);
        bm_.capacity = bm_.bytes ? count : 0;
        if (!bm_.bytes) return void(no_memory_ = true);
    }
    matcher_.emplace(pal_, weights_);
    strip_.assign(static_cast<std::size_t>(STRIP) * width, 0);
}

void PngColumns::row(int y, const std::uint8_t* pixels) {
    if (no_memory_) return;
    // The strip of rows `top` on from the top, `rows` of them: the BM's
    // rows y0 to y0 + rows - 1 from the bottom, row `top` its highest.
    const int top = y / STRIP * STRIP;
    const int rows = std::min(STRIP, height_ - top);
    const int y0 = height_ - top - rows;
    const int in_strip = rows - 1 - (y - top);
    matcher_->match_row(pixels, channels_, width_,
                        strip_.data() + static_cast<std::size_t>(in_strip) * width_);
    if (in_strip == 0) strip_to_columns(strip_.data(), rows, y0, width_, height_, bm_.bytes.get());
}

}  // namespace texin
