// The rows of a picture without a palette into the BM's columns, by one
// thread or by a few once every cell is matched.
#include <gtest/gtest.h>

#include <tuple>

#include "texin/rows.hpp"

namespace {

using colour::ColourMatcher;
using colour::Weights;
using texin::RowMatching;

TEST(RowMatching, OneThreadOrAFewGiveEachPixelItsEntryColumnByColumn) {
    texture::Palette pal;
    for (int i = 0; i < texture::PAL_ENTRIES; ++i)
        pal[i] = {static_cast<std::uint8_t>(i * 7 % 64), static_cast<std::uint8_t>(i * 13 % 64),
                  static_cast<std::uint8_t>(i * 29 % 64)};
    const Weights w{2, 3, 1};
    ColourMatcher reference(pal, w);
    std::uint32_t seed = 99;
    // One row, fewer rows than a strip, shares that end inside a strip and
    // on its edge, more strips than threads and a share left short, in both
    // row orders and both pixel sizes.
    for (const auto& [width, height] :
         {std::pair{37, 1}, {5, 9}, {53, 50}, {40, 64}, {31, 33}, {19, 131}, {7, 300}})
        for (int bytes : {3, 4})
            for (bool top_first : {false, true})
                for (bool threads : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << width << " x " << height << ", " << bytes
                                 << " bytes, top first " << top_first << ", threads " << threads);
                    picture::Picture p;
                    p.indexed = false;
                    p.colour_bytes = bytes;
                    p.top_first = top_first;
                    p.width = width;
                    p.height = height;
                    p.pixels.resize(static_cast<std::size_t>(width) * height * bytes);
                    for (auto& v : p.pixels) {
                        seed = seed * 1103515245u + 12345u;
                        v = static_cast<std::uint8_t>(seed >> 16);
                    }
                    // Column x, y rows up from the bottom, at x * height + y.
                    std::vector<std::uint8_t> expected;
                    for (int x = 0; x < width; ++x)
                        for (int y = 0; y < height; ++y) {
                            const std::size_t stored = top_first ? height - 1 - y : y;
                            const std::uint8_t* c =
                                &p.pixels[(stored * width + x) * static_cast<std::size_t>(bytes)];
                            expected.push_back(
                                reference.match(c[0], c[1], c[2], bytes == 4 ? c[3] : 255));
                        }
                    std::vector<std::uint8_t> bm(expected.size(), 0xEE);
                    // A thread for every 64 pixels: the shares of the
                    // threads split these small pictures too.
                    RowMatching rows(pal, w, threads ? 64 : RowMatching::kPixelsPerMatcher);
                    if (threads) {
                        rows.start();
                        rows.finish_cells();
                    }
                    rows.to_bm(p, bm.data());
                    EXPECT_EQ(bm, expected);
                }
}

}  // namespace
