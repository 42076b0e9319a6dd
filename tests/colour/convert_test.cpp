// The suite's one conversion of pictures into palette indices: nearest
// colours as TEXIN matches them, the sprite rule for index 0, and error
// diffusion.
#include <gtest/gtest.h>

#include "colour/convert.hpp"

namespace {

using texture::Palette;

// An RGBA picture of w x h from a function of (x, y from the top).
template <typename F>
picture::Picture rgba(int w, int h, F&& colour) {
    picture::Picture p;
    p.width = w, p.height = h, p.indexed = false, p.colour_bytes = 4, p.top_first = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<std::uint8_t, 4> c = colour(x, y);
            p.pixels.insert(p.pixels.end(), c.begin(), c.end());
        }
    return p;
}

// Black at 0 and 2, white at 1, and elsewhere a magenta farther from every grey.
Palette black_and_white() {
    Palette pal;
    pal.fill({63, 0, 63});
    pal[0] = {0, 0, 0};
    pal[1] = {63, 63, 63};
    pal[2] = {0, 0, 0};
    return pal;
}

TEST(Conversion, NearestKeepsTexinsRuleAndSpritesKeepZeroForTransparency) {
    const Palette pal = black_and_white();
    const auto p = rgba(3, 1, [](int x, int) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x == 1 ? 255 : 0),
                                           static_cast<std::uint8_t>(x == 1 ? 255 : 0),
                                           static_cast<std::uint8_t>(x == 1 ? 255 : 0),
                                           static_cast<std::uint8_t>(x == 2 ? 127 : 128)};
    });
    // Black ties between 0 and 2: TEXIN takes 0, a sprite the next lowest, 2.
    EXPECT_EQ(colour::to_indices(p, pal, {}), (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(colour::to_indices(p, pal, {.zero_is_transparent = true}),
              (std::vector<std::uint8_t>{2, 1, 0}));
    // A palette picture: entry 0 opaque black goes to 2 in a sprite, as the
    // entry of its own index cannot be had.
    picture::Picture indexed;
    indexed.width = 2, indexed.height = 1, indexed.pixels = {0, 5};
    indexed.alpha.fill(255);
    for (int k = 0; k < 3; ++k) indexed.colours[4 * 5 + k] = 252;
    EXPECT_EQ(colour::to_indices(indexed, pal, {.zero_is_transparent = true}),
              (std::vector<std::uint8_t>{2, 1}));
    EXPECT_EQ(colour::to_indices(indexed, pal, {}), (std::vector<std::uint8_t>{0, 1}));
}

TEST(Conversion, DitheringMixesEntriesToTheColourAndSparesTransparentPixels) {
    const Palette pal = black_and_white();
    // A grey of 96 on a scale where white shows as 252: about 96 / 252 of
    // the pixels white.
    const int w = 64, h = 64;
    auto grey = [](int, int) { return std::array<std::uint8_t, 4>{96, 96, 96, 255}; };
    const auto out = colour::to_indices(rgba(w, h, grey), pal, {.dither = true});
    int white = 0;
    for (std::uint8_t i : out) {
        EXPECT_TRUE(i == 0 || i == 1) << int{i};
        white += i == 1;
    }
    EXPECT_NEAR(white, w * h * 96.0 / 252, w * h * 0.01);
    EXPECT_EQ(colour::to_indices(rgba(w, h, grey), pal, {}), std::vector<std::uint8_t>(w * h, 0));

    // Transparent pixels (every third column) come out 0 whatever colour
    // they hide, and pass on no error: two pictures that differ only there
    // give the same indices.
    auto hidden = [](std::uint8_t v) {
        return [v](int x, int) {
            return x % 3 == 1 ? std::array<std::uint8_t, 4>{v, v, v, 0}
                              : std::array<std::uint8_t, 4>{96, 96, 96, 255};
        };
    };
    const auto a = colour::to_indices(rgba(w, h, hidden(0)), pal, {.dither = true});
    const auto b = colour::to_indices(rgba(w, h, hidden(255)), pal, {.dither = true});
    EXPECT_EQ(a, b);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; x += 3) EXPECT_EQ(a[y * w + x], 0);
    // Sprite cells: dithered opaque pixels never take 0.
    for (std::uint8_t i :
         colour::to_indices(rgba(w, h, grey), pal, {.dither = true, .zero_is_transparent = true}))
        EXPECT_NE(i, 0);
}

TEST(Conversion, ErrorGoesSevenSixteenthsRight) {
    // One row: 96 gives black (error 96), the next gets 96 + 42 = 138 and
    // becomes white (error 138 - 252 = -114), the third 96 - 50 = 46: black.
    const Palette pal = black_and_white();
    const auto p = rgba(3, 1, [](int, int) {
        return std::array<std::uint8_t, 4>{96, 96, 96, 255};
    });
    EXPECT_EQ(colour::to_indices(p, pal, {.dither = true}), (std::vector<std::uint8_t>{0, 1, 0}));
}

}  // namespace
