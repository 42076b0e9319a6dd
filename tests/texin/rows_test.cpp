// The rows of a picture without a palette into the BM's columns, by one
// thread or by a few once every cell is matched, or strip by strip as a
// plain PNG's rows are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "texin/rows.hpp"

namespace {

using colour::ColourMatcher;
using colour::Weights;
using texin::BmBuffer;
using texin::PngColumns;
using texin::RowMatching;

texture::Palette test_palette() {
    texture::Palette pal;
    for (int i = 0; i < texture::PAL_ENTRIES; ++i)
        pal[i] = {static_cast<std::uint8_t>(i * 7 % 64), static_cast<std::uint8_t>(i * 13 % 64),
                  static_cast<std::uint8_t>(i * 29 % 64)};
    return pal;
}

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t& seed) {
    std::vector<std::uint8_t> out(n);
    for (auto& v : out) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

TEST(RowMatching, OneThreadOrAFewGiveEachPixelItsEntryColumnByColumn) {
    const texture::Palette pal = test_palette();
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

TEST(PngColumns, RowsFromTheTopGiveEachPixelItsEntryColumnByColumn) {
    const texture::Palette pal = test_palette();
    const Weights w{1, 4, 2};
    ColourMatcher reference(pal, w);
    std::uint32_t seed = 7;
    // One row, a strip and a part, many strips, in both pixel sizes; into a
    // buffer with room or one made.
    for (const auto& [width, height] : {std::pair{37, 1}, {5, 17}, {53, 50}, {7, 300}, {19, 131}})
        for (int bytes : {3, 4}) {
            SCOPED_TRACE(testing::Message()
                         << width << " x " << height << ", " << bytes << " bytes");
            const std::size_t row_bytes = static_cast<std::size_t>(width) * bytes;
            const std::vector<std::uint8_t> rows = random_bytes(row_bytes * height, seed);
            std::vector<std::uint8_t> expected;
            for (int x = 0; x < width; ++x)
                for (int y = height - 1; y >= 0; --y) {
                    const std::uint8_t* c = &rows[y * row_bytes + x * bytes];
                    expected.push_back(reference.match(c[0], c[1], c[2], bytes == 4 ? c[3] : 255));
                }
            BmBuffer bm;
            if (width * height < 1000) {
                bm.bytes = std::make_unique<std::uint8_t[]>(1000);
                bm.capacity = 1000;
            }
            PngColumns columns(pal, w, bm);
            columns.size(width, height, bytes);
            for (int y = 0; y < height; ++y) columns.row(y, &rows[y * row_bytes]);
            EXPECT_FALSE(columns.no_memory());
            ASSERT_GE(bm.capacity, static_cast<long>(expected.size()));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bm.bytes.get()));
        }
}

}  // namespace
