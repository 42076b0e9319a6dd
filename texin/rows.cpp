// Matching the rows of a picture without a palette, by one thread or a
// few, or as they are read.
#include "texin/rows.hpp"

#include <algorithm>
#include <cstring>
#include <new>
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
    strips_ = (height + STRIP - 1) / STRIP;
    strip_bytes_ = static_cast<std::size_t>(STRIP) * width * channels;
    entries_.assign(static_cast<std::size_t>(STRIP) * width, 0);
    const bool threaded = 1LL * width * height >= thread_pixels_;
    // Room for the rows read while the matching thread starts and meets
    // its first cells, about a megabyte.
    slots_ = threaded ? std::clamp(static_cast<int>((1 << 20) / strip_bytes_), 2, 16) : 1;
    ring_.reset(new std::uint8_t[strip_bytes_ * slots_]);
    if (threaded) {
        try {
            matcher_thread_ = std::thread([this] { match_given(); });
            return;
        } catch (const std::system_error&) {
        }
    }
    slots_ = 1;
    no_memory_ = !prepare();
}

bool PngColumns::prepare() {
    const long count = static_cast<long>(width_) * height_;
    if (count > bm_.capacity) {
        bm_.bytes = texture::allocate_unfilled_buffer(count);
        bm_.capacity = bm_.bytes ? count : 0;
        if (!bm_.bytes) return false;
    }
    try {
        matcher_.emplace(pal_, weights_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PngColumns::row(int y, const std::uint8_t* pixels) {
    const int s = y / STRIP;
    // A strip's place is filled again once the strip slots_ before it is matched.
    if (y % STRIP == 0 && s >= slots_ && matcher_thread_.joinable()) {
        std::unique_lock lock(mutex_);
        matched_more_.wait(lock, [&] { return matched_ > s - slots_; });
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * channels_;
    std::memcpy(&ring_[(s % slots_) * strip_bytes_ + (y % STRIP) * row_bytes], pixels, row_bytes);
    if (y % STRIP != STRIP - 1 && y != height_ - 1) return;
    if (!matcher_thread_.joinable()) {
        if (!no_memory_) match_strip(s);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        given_ = s + 1;
    }
    given_more_.notify_one();
}

void PngColumns::match_strip(int s) {
    const int top = s * STRIP;
    const int rows = std::min(STRIP, height_ - top);
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * channels_;
    const std::uint8_t* pixels = &ring_[(s % slots_) * strip_bytes_];
    // Row top + i is the BM's row height - 1 - top - i from the bottom: the
    // strip's entries from its lowest row up, its lowest BM row y0.
    for (int i = 0; i < rows; ++i)
        matcher_->match_row(pixels + i * row_bytes, channels_, width_,
                            &entries_[static_cast<std::size_t>(rows - 1 - i) * width_]);
    strip_to_columns(entries_.data(), rows, height_ - top - rows, width_, height_, bm_.bytes.get());
}

void PngColumns::match_given() {
    bool ready = false;
    for (int s = 0; s < strips_; ++s) {
        {
            std::unique_lock lock(mutex_);
            given_more_.wait(lock, [&] { return given_ < 0 || given_ > s; });
            if (given_ < 0) break;
        }
        if (s == 0) no_memory_ = !(ready = prepare());
        if (ready) match_strip(s);
        {
            const std::lock_guard lock(mutex_);
            matched_ = s + 1;
        }
        matched_more_.notify_one();
    }
}

void PngColumns::end() {
    if (!matcher_thread_.joinable()) return;
    // A reading that stopped short gives no more strips.
    {
        const std::lock_guard lock(mutex_);
        if (given_ < strips_) given_ = -1;
    }
    given_more_.notify_one();
    matcher_thread_.join();
}

}  // namespace texin
