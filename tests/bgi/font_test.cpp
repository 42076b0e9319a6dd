// The 8 x 8 font against the console fonts it was taken from, read here from
// Debian's own files: a blanked or shifted glyph shows as a difference.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/bgi/font.hpp"
#include "tests/support/support.hpp"

namespace {

using Glyph = std::vector<std::uint8_t>;

// A PSF1 font with a Unicode table: each Unicode value with the glyphs that
// carry it (a font may give one character several).
std::multimap<std::uint16_t, Glyph> psf1_glyphs(const std::string& file, std::size_t height) {
    auto unpacked = test::run({"/bin/zcat", file});
    const std::string& b = unpacked.out;
    std::multimap<std::uint16_t, Glyph> out;
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0x36 ||
        static_cast<unsigned char>(b[1]) != 0x04 || static_cast<std::size_t>(b[3]) != height)
        return out;
    const unsigned mode = static_cast<unsigned char>(b[2]);
    const size_t count = (mode & 1) ? 512 : 256;
    if (!(mode & 2) || b.size() < 4 + count * height) return out;
    size_t at = 4 + count * height;
    auto u16 = [&](size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[i]) |
                                          static_cast<unsigned char>(b[i + 1]) << 8);
    };
    for (size_t g = 0; g < count && at + 1 < b.size(); ++g) {
        Glyph glyph(height);
        for (size_t r = 0; r < height; ++r)
            glyph[r] = static_cast<std::uint8_t>(b[4 + g * height + r]);
        bool sequence = false;  // after 0xFFFE come combining sequences, not single values
        for (; at + 1 < b.size(); at += 2) {
            std::uint16_t u = u16(at);
            if (u == 0xFFFF) {
                at += 2;
                break;
            }
            if (u == 0xFFFE) sequence = true;
            if (!sequence) out.emplace(u, glyph);
        }
    }
    return out;
}

TEST(Font, EveryGlyphIsTheConsoleFontsGlyphOfItsCharacter) {
    const std::string dir = "/usr/share/consolefonts/";
    const struct {
        const char* name;
        std::size_t height;
        // Drawn by hand: the fonts lack these characters or only approximate them.
        std::set<int> own;
        Glyph (*ours)(int c);
    } fonts[] = {
        {"VGA8",
         8,
         {16, 17, 158, 169, 236, 239, 240},
         [](int c) { return Glyph(bgi::font8x8[c], bgi::font8x8[c] + 8); }},
        {"VGA16",
         16,
         {16, 17},
         [](int c) { return Glyph(bgi::font8x16[c], bgi::font8x16[c] + 16); }},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        auto uni2 = psf1_glyphs(dir + "Uni2-" + f.name + ".psf.gz", f.height);
        auto greek = psf1_glyphs(dir + "FullGreek-" + f.name + ".psf.gz", f.height);
        ASSERT_GT(uni2.size(), 256u) << "console-setup-linux's fonts are needed";
        ASSERT_GT(greek.size(), 256u);
        int compared = 0;
        for (int c = 1; c < 256; ++c) {
            if (f.own.count(c)) continue;
            SCOPED_TRACE("code " + std::to_string(c));
            std::uint16_t u = bgi::cp437_unicode[c];
            std::set<Glyph> candidates;
            for (const auto* font : {&uni2, &greek}) {
                auto [from, to] = font->equal_range(u);
                for (auto i = from; i != to; ++i) candidates.insert(i->second);
            }
            ASSERT_FALSE(candidates.empty()) << "U+" << std::hex << u;
            EXPECT_TRUE(candidates.count(f.ours(c))) << "U+" << std::hex << u;
            ++compared;
        }
        EXPECT_EQ(compared, 255 - static_cast<int>(f.own.size()));
        EXPECT_EQ(f.ours(0), Glyph(f.height, 0)) << "code 0 is blank";
    }
    // A few Unicode values the code page is known to carry, independently of its table.
    EXPECT_EQ(bgi::cp437_unicode[0x41], 0x41);
    EXPECT_EQ(bgi::cp437_unicode[0xC4], 0x2500);
    EXPECT_EQ(bgi::cp437_unicode[0xDB], 0x2588);
    EXPECT_EQ(bgi::cp437_unicode[0xE1], 0x00DF);
}

}  // namespace
