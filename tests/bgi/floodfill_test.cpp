// floodfill against a plain reference: on random pictures, with every kind
// of fill and the border, fill and background colours meeting in any way,
// the filled pixels are exactly the 4-connected region of non-border pixels
// around the seed in the picture before the fill, each given the pattern's
// colour for its place, and nothing else changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/bgi/bgi.hpp"

namespace {

using Picture = std::vector<std::uint8_t>;

class FloodFill : public ::testing::Test {
  protected:
    void SetUp() override { setenv("BRELK_VIDEO", "headless", 1); }
    void TearDown() override { bgi::closegraph(); }

    void start(int mode) {
        bgi::closegraph();
        int driver = bgi::installuserdriver("SVGA256", nullptr);
        bgi::initgraph(&driver, &mode, nullptr);
        ASSERT_EQ(bgi::graphresult(), bgi::grOk);
        w_ = bgi::getmaxx() + 1;
        h_ = bgi::getmaxy() + 1;
    }

    Picture screen() const {
        const std::uint8_t* fb = bgi::framebuffer();
        return Picture(fb, fb + static_cast<std::size_t>(w_) * h_);
    }
    void show(const Picture& p) const {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                bgi::putpixel(x, y, p[static_cast<std::size_t>(y) * w_ + x]);
    }
    // What the fill lays at every place: the whole screen filled from a
    // background-coloured screen, up to a colour that is nowhere on it.
    Picture pattern(int style, int color, int bk) const {
        bgi::setbkcolor(bk);
        bgi::cleardevice();
        bgi::setfillstyle(style, color);
        bgi::floodfill(0, 0, (bk + 1) & 0xFF);
        return screen();
    }
    // The reference: the region found on the picture before, then painted.
    Picture expected(const Picture& before, const Picture& painted, int sx, int sy,
                     int border) const {
        Picture out = before;
        auto idx = [&](int x, int y) { return static_cast<std::size_t>(y) * w_ + x; };
        if (before[idx(sx, sy)] == border) return out;
        std::vector<bool> in(before.size(), false);
        std::vector<std::pair<int, int>> todo{{sx, sy}};
        in[idx(sx, sy)] = true;
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            out[idx(x, y)] = painted[idx(x, y)];
            const int nx[] = {x - 1, x + 1, x, x}, ny[] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w_ || ny[k] >= h_) continue;
                std::size_t i = idx(nx[k], ny[k]);
                if (in[i] || before[i] == border) continue;
                in[i] = true;
                todo.emplace_back(nx[k], ny[k]);
            }
        }
        return out;
    }

    int w_ = 0, h_ = 0;
};

TEST_F(FloodFill, RegionAndColoursAreThoseOfAPlainReferenceFill) {
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int styles[] = {bgi::SOLID_FILL,      bgi::EMPTY_FILL,     bgi::LINE_FILL,
                          bgi::LTSLASH_FILL,    bgi::HATCH_FILL,     bgi::XHATCH_FILL,
                          bgi::INTERLEAVE_FILL, bgi::CLOSE_DOT_FILL, bgi::USER_FILL};
    // 320 x 200, and 800 x 600, whose rows do not start at a multiple of 64.
    for (int round = 0; round < 64; ++round) {
        if (round == 0 || round == 48) start(round == 0 ? 0 : 3);
        const int border = 1 + pick(5);
        const int style = styles[pick(static_cast<int>(std::size(styles)))];
        // The fill and background colours are often the border's or each other's.
        const int colours[] = {border, 1 + pick(5), 1 + pick(5)};
        const int color = colours[pick(3)];
        const int bk = pick(3) == 0 ? border : pick(6);
        SCOPED_TRACE(testing::Message() << "round " << round << ": style " << style << ", fill "
                                        << color << ", background " << bk << ", border " << border);
        const Picture painted = pattern(style, color, bk);

        // A picture of a few colours: scattered pixels at a density around
        // the one where regions stop spanning the screen, boxes and lines.
        Picture before(painted.size());
        const int density = 15 + pick(30);
        for (auto& p : before)
            p = static_cast<std::uint8_t>(pick(100) < density ? border : pick(6));
        show(before);
        for (int k = 0; k < 12; ++k) {
            bgi::setcolor(pick(3) == 0 ? border : pick(6));
            int x1 = pick(w_), y1 = pick(h_), x2 = pick(w_), y2 = pick(h_);
            if (k % 2)
                bgi::rectangle(x1, y1, x2, y2);
            else
                bgi::line(x1, y1, x2, y2);
        }
        before = screen();
        const int sx = pick(w_), sy = pick(h_);

        bgi::setbkcolor(bk);
        bgi::setfillstyle(style, color);
        bgi::floodfill(sx, sy, border);
        const Picture got = screen(), want = expected(before, painted, sx, sy, border);
        std::size_t wrong = 0, first = 0;
        for (std::size_t i = got.size(); i-- > 0;)
            if (got[i] != want[i]) ++wrong, first = i;
        ASSERT_EQ(wrong, 0u) << "seed " << sx << "," << sy << "; first at " << first % w_ << ","
                             << first / w_ << ": " << int(got[first]) << " for "
                             << int(want[first]);
    }
}

}  // namespace
