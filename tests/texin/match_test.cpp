#include <gtest/gtest.h>

#include "colour/match.hpp"
#include "tests/support/gobfile.hpp"

namespace {

using colour::ColorMap;
using colour::Weights;
using texture::PAL_ENTRY;
using texture::Palette;

Palette filled(PAL_ENTRY c) {
    Palette p;
    p.fill(c);
    return p;
}

TEST(ColourTable, ComponentsAreDividedByFour) {
    std::array<std::uint8_t, 1024> table{};
    const std::uint8_t white[] = {255, 255, 255, 0}, dark[] = {3, 3, 3, 0},
                       mixed[] = {8, 129, 252, 77};  // blue, green, red, reserved
    std::copy(std::begin(white), std::end(white), table.begin());
    std::copy(std::begin(dark), std::end(dark), table.begin() + 4);
    std::copy(std::begin(mixed), std::end(mixed), table.begin() + 8);
    const Palette c = colour::convert_colour_table(table);
    EXPECT_EQ((std::array{c[0].red, c[0].green, c[0].blue}),
              (std::array<std::uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ((std::array{c[1].red, c[1].green, c[1].blue}),
              (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ((std::array{c[2].red, c[2].green, c[2].blue}),
              (std::array<std::uint8_t, 3>{63, 32, 2}));
}

TEST(ColourMatching, NearestEntryAndTheTieRules) {
    // PAL: black everywhere but entries 3 and 7, both 2 away in red from grey.
    Palette pal = filled({0, 0, 0});
    pal[3] = {30, 32, 32};
    pal[7] = {34, 32, 32};
    pal[9] = {63, 63, 63};
    Palette bmp = filled({0, 0, 0});
    bmp[5] = {32, 32, 32};
    bmp[7] = {32, 32, 32};
    bmp[3] = {32, 32, 32};
    bmp[20] = {60, 60, 61};
    const ColorMap map = colour::match_colours(bmp, pal, Weights{});
    EXPECT_EQ(map[5], 3);  // a tie between 3 and 7: the lower index
    EXPECT_EQ(map[7], 7);  // its own index wins the tie
    EXPECT_EQ(map[3], 3);
    EXPECT_EQ(map[20], 9);  // simply the nearest
    EXPECT_EQ(map[1], 1);   // black at many indices: each keeps its own
    EXPECT_EQ(map[255], 255);
    EXPECT_EQ(map[9], 0);  // black, and entry 9 is not black: the lowest black
}

TEST(ColourMatching, WeightsOfZeroMapEveryIndexToItself) {
    Palette pal, bmp;
    for (int i = 0; i < 256; ++i) {
        pal[i] = {static_cast<std::uint8_t>(i % 64), 0, 0};
        bmp[i] = {static_cast<std::uint8_t>(63 - i % 64), 5, 60};
    }
    const ColorMap map = colour::match_colours(bmp, pal, Weights{0, 0, 0});
    for (int i = 0; i < 256; ++i) ASSERT_EQ(map[i], i);
}

TEST(ColourMatching, DistancesDoNotOverflow) {
    // Two weighted squares of 255 exceed 32 bits; a wrapped sum would be
    // negative and win.
    Palette pal = filled({40, 40, 40});
    pal[5] = {255, 255, 0};
    const Palette bmp = filled({0, 0, 0});
    const Weights heavy{32767, 32767, 1};
    EXPECT_EQ(colour::colour_distance(bmp[5], pal[5], heavy), 2LL * 32767 * 255 * 255);
    const ColorMap map = colour::match_colours(bmp, pal, heavy);
    EXPECT_EQ(map[5], 0);
    EXPECT_EQ(map[6], 6);
}

TEST(ColourMatching, NoDistanceBelowTheStartKeepsZero) {
    const Palette pal = filled({255, 255, 255});
    const Palette bmp = filled({0, 0, 0});
    const ColorMap map = colour::match_colours(bmp, pal, Weights{10000, 10000, 10000});
    EXPECT_EQ(map[17], 0);
    EXPECT_EQ(map[200], 0);
}

TEST(ColourMatching, NegativeWeightsFavourTheFarthest) {
    Palette pal = filled({10, 10, 10});
    pal[4] = {63, 10, 10};
    const Palette bmp = filled({10, 10, 10});
    const ColorMap map = colour::match_colours(bmp, pal, Weights{-1, 1, 1});
    EXPECT_EQ(map[0], 4);
    EXPECT_EQ(map[4], 4);
}

// The first entry of the smallest distance, searched through all 256.
int first_nearest(const Palette& pal, int r, int g, int b, const Weights& w) {
    long long best = 0;
    int found = -1;
    for (int j = 0; j < 256; ++j) {
        const long long dr = r - pal[j].red, dg = g - pal[j].green, db = b - pal[j].blue;
        const long long d = w.red * dr * dr + w.green * dg * dg + w.blue * db * db;
        if (found < 0 || d < best) best = d, found = j;
    }
    return found;
}

Palette from_pattern(unsigned seed, int top) {
    const auto bytes = test::pattern(768, seed);
    Palette p;
    for (int j = 0; j < 256; ++j)
        p[j] = {static_cast<std::uint8_t>(bytes[3 * j] % (top + 1)),
                static_cast<std::uint8_t>(bytes[3 * j + 1] % (top + 1)),
                static_cast<std::uint8_t>(bytes[3 * j + 2] % (top + 1))};
    return p;
}

TEST(ColourMatcher, EveryColourGoesToTheFirstNearestEntry) {
    Palette few = filled({40, 40, 40});  // one colour but for two entries
    few[9] = {0, 0, 63};
    few[200] = {0, 0, 63};
    Palette dense = from_pattern(3, 7);  // many equal entries, all dark
    struct Case {
        const char* what;
        Palette pal;
        Weights w;
    };
    const Case cases[] = {
        {"plain weights", from_pattern(1, 63), {1, 1, 1}},
        {"uneven weights", from_pattern(2, 63), {2, 7, 1}},
        {"a weight of 0", from_pattern(4, 63), {0, 3, 1}},
        {"components beyond 63, largest weights", from_pattern(5, 255), {32767, 32767, 32767}},
        {"a negative weight", from_pattern(6, 63), {-1, 1, 1}},
        {"repeated colours", few, {1, 1, 1}},
        {"ties everywhere", dense, {1, 1, 1}},
    };
    // Both ends of every 4 x 4 x 4 block of the 6-bit space, where a cell's
    // bound is tightest, and a level inside it.
    std::vector<int> ends;
    for (int v = 0; v < 64; v += 4) ends.insert(ends.end(), {v, v + 1, v + 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        colour::ColourMatcher m(c.pal, c.w);
        int wrong = 0;
        for (int r : ends)
            for (int g : ends)
                for (int b : ends) {
                    // Any 8-bit value of the same 6-bit level.
                    const auto up = [&](int v) {
                        return static_cast<std::uint8_t>(v * 4 + (r + v) % 4);
                    };
                    if (m.match(up(r), up(g), up(b), 255) != first_nearest(c.pal, r, g, b, c.w) &&
                        ++wrong < 5)
                        ADD_FAILURE() << r << " " << g << " " << b;
                }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ColourMatcher, AlphaBelowHalfGivesIndexZero) {
    Palette pal = filled({63, 63, 63});
    pal[0] = {0, 0, 0};
    colour::ColourMatcher m(pal, Weights{});
    EXPECT_EQ(m.match(252, 252, 252, 127), 0);
    EXPECT_EQ(m.match(252, 252, 252, 128), 1);
    EXPECT_EQ(m.match(252, 252, 252, 0), 0);
    EXPECT_EQ(m.match(252, 252, 252, 255), 1);
}

}  // namespace
