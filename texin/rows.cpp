// Matching the rows of a picture without a palette, by one thread or two.
#include "texin/rows.hpp"

#include <algorithm>
#include <system_error>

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
    // Nothing below allocates or throws while the second thread runs.
    std::vector<std::uint8_t> strips[2] = {strip_for(p), strip_for(p)};
    auto rows = [&m, &p, bm](int first, int last, std::uint8_t* strip) {
        by_strips(p, first, last, strip, bm, [&](const std::uint8_t* row, std::uint8_t* out) {
            m.match_row(row, p.colour_bytes, p.width, out);
        });
    };
    stop();
    int half = p.height;
    std::thread other;
    if (all_ready_) {
        // Whole strips for the first thread, and no more than there are.
        half = std::min(p.height, (p.height / 2 + STRIP - 1) / STRIP * STRIP);
        try {
            other = std::thread(rows, half, p.height, strips[1].data());
        } catch (const std::system_error&) {
            half = p.height;
        }
    }
    rows(0, half, strips[0].data());
    if (other.joinable()) other.join();
}

}  // namespace texin
