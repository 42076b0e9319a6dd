// The palette display of the Levels menu: the 16 x 16 grid in the level's
// colours, the cycling name, and the menu's colours afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "brelk/brqpal.hpp"
#include "brelk/state.hpp"
#include "platform/bgi/bgi.hpp"
#include "tests/brelk_menus/fixture.hpp"

namespace menus_test {
namespace {

std::uint8_t expand(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// Every swatch a 25 x 25 square of its colour at a pitch of 28 pixels from
// the top-left corner, with 3 pixels of background between.
void expect_grid(const test::Image& shot) {
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    for (int c = 0; c < 256; ++c) {
        int x = 28 * (c % 16), y = 28 * (c / 16);
        EXPECT_TRUE(all_colour(shot, x, y, x + 24, y + 24, c)) << "swatch " << c;
        EXPECT_TRUE(all_colour(shot, x + 25, y, x + 27, y + 27, 0)) << "gap right of " << c;
        EXPECT_TRUE(all_colour(shot, x, y + 25, x + 27, y + 27, 0)) << "gap below " << c;
    }
    EXPECT_TRUE(all_colour(shot, 448, 0, 639, 479, 0));
    EXPECT_TRUE(all_colour(shot, 0, 448, 447, 479, 0));
}

// The EGA colours the menus are drawn in.
void expect_menu_colours(const test::Image& shot) {
    ASSERT_EQ(shot.palette.size(), 256u);
    EXPECT_EQ(shot.palette[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(shot.palette[14], (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0x55}));
    EXPECT_EQ(shot.palette[15], (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(shows_text(shot, OUT_X, OUT_Y + 140, " [P].  View Palette", MENU_FORE));
}

TEST(PaletteDisplay, ShowsTheLevelsColoursAsAGridAndAnyKeyBringsTheMenuBack) {
    const Bytes pal = palette(5);  // OUTPOST.PAL of dark.gob
    for (const char* key : {"x", "{Esc}", "{F1}"}) {
        SCOPED_TRACE(key);
        Brelk b;
        // l c {Enter} p KEY: the display waits before key 4, the menu before key 5.
        test::RunResult r = b.run(std::string("l c {Enter} p ") + key + " {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::optional<test::Image> shown = b.shot_before(4);
        ASSERT_TRUE(shown);
        expect_grid(*shown);
        ASSERT_EQ(shown->palette.size(), 256u);
        for (int c = 0; c < 256; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(shown->palette[c][k], expand(pal[3 * c + k])) << c;

        // The key did nothing else: the Levels menu is back, in its colours.
        std::optional<test::Image> menu = b.shot_before(5);
        ASSERT_TRUE(menu);
        expect_menu_colours(*menu);
        EXPECT_EQ(b.screenshots().size(), 7u);
    }
}

TEST(PaletteDisplay, AMissingPaletteFileShowsBlackSwatchesAndStillRestoresTheMenu) {
    Brelk b;
    // The .LEV is there, so choosing extracts nothing and there is no .PAL.
    test::write_file(b.brelk() / "dark" / "OUTPOST.LEV", "LEV 2.1\r\n");
    test::RunResult r = b.run("l c {Enter} p x {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(fs::exists(b.brelk() / "dark" / "OUTPOST.PAL"));
    std::optional<test::Image> shown = b.shot_before(4);
    ASSERT_TRUE(shown);
    expect_grid(*shown);
    for (const auto& colour : shown->palette)
        EXPECT_EQ(colour, (std::array<std::uint8_t, 3>{0, 0, 0}));
    std::optional<test::Image> menu = b.shot_before(5);
    ASSERT_TRUE(menu);
    expect_menu_colours(*menu);
}

TEST(PaletteDisplay, TheNameStandsTenPixelsAboveTheBottomAtTwenty) {
    ASSERT_TRUE(headless_screen());
    std::snprintf(fname_pal, FNAME_SIZE, "%s", "dark\\OUTPOST.PAL");
    for (int colour : {9, 200}) {
        bgi::cleardevice();
        show_palette_name(colour);
        test::Image shot = screen_now();
        EXPECT_TRUE(shows_text(shot, 20, 469, "dark\\OUTPOST.PAL", colour)) << colour;
    }
}

}  // namespace
}  // namespace menus_test
