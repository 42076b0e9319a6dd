// cmpmake, cmpout and cmplook as a user runs them, on the sample's palette.
#include <gtest/gtest.h>

#include "tests/pictures/run.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"

namespace {

using pictures_test::Bytes;
using pictures_test::run_in;

// The sample installation's palette, as mkdemo makes it.
Bytes sample_palette() {
    test::TempDir dir;
    const auto r = test::run({test::program("mkdemo").string(), (dir / "sample").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return test::read_bytes(dir / "sample" / "brelk" / "dark" / "brelk.pal");
}

// Squared distance from entry i to a colour in the palette's own units. Comparing distances
// instead of indices lets a map name any of several equally near entries.
long distance(const Bytes& pal, int i, int r, int g, int b) {
    const long dr = pal[3 * i] - r, dg = pal[3 * i + 1] - g, db = pal[3 * i + 2] - b;
    return dr * dr + dg * dg + db * db;
}

TEST(ColourMaps, CmpmakeOfTheSamplePaletteLightsEachColourDownToTheDarkest) {
    test::TempDir dir;
    const Bytes pal = sample_palette();
    ASSERT_EQ(pal.size(), 768u);
    test::write_bytes(dir / "p.pal", pal);
    auto r = run_in(dir, "cmpmake", {"p.pal", "L.CMP"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Bytes map = test::read_bytes(dir / "L.CMP");
    // 32 levels of 256 bytes, 8192 in all, then a tail of 128. Level L of colour c is byte 256 L +
    // c.
    ASSERT_EQ(map.size(), 8320u);
    long darkest = 1 << 30;
    for (int j = 0; j < 256; ++j) darkest = std::min(darkest, distance(pal, j, 0, 0, 0));
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // Here the index itself is compared: where the palette repeats a colour, an equal entry
        // elsewhere would not do.
        EXPECT_EQ(map[31 * 256 + i], i);  // full light: the colour itself
        EXPECT_EQ(distance(pal, map[i], 0, 0, 0), darkest);
        // Half light: the nearest entry to the colour scaled by 16 / 31.
        auto half = [&](int k) { return (pal[3 * i + k] * 16 + 15) / 31; };
        long nearest = 1 << 30;
        for (int j = 0; j < 256; ++j)
            nearest = std::min(nearest, distance(pal, j, half(0), half(1), half(2)));
        // The 15 in half() rounds to the nearest: 63 becomes (1008 + 15) / 31 = 33, where plain
        // division would give 32. The tool must round alike, or another entry may be the nearest.
        EXPECT_EQ(distance(pal, map[16 * 256 + i], half(0), half(1), half(2)), nearest);
    }
    // The tail: a ramp from 31 down to 0, or the template's.
    for (int k = 0; k < 128; ++k) EXPECT_EQ(map[8192 + k], 31 - k / 4) << k;
    // Zeros for the levels and a tail unlike the ramp (k * 3 wraps past 255: k = 86 gives 2), so
    // the checks below show that the levels are computed and the last 128 bytes alone come from
    // the template.
    Bytes old(8320, 0);
    for (int k = 0; k < 128; ++k) old[8192 + k] = static_cast<std::uint8_t>(k * 3);
    test::write_bytes(dir / "OLD.CMP", old);
    ASSERT_EQ(run_in(dir, "cmpmake", {"--template", "OLD.CMP", "p.pal", "T.CMP"}).exit_code, 0);
    const Bytes t = test::read_bytes(dir / "T.CMP");
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 8192), Bytes(map.begin(), map.begin() + 8192));
    EXPECT_EQ(Bytes(t.begin() + 8192, t.end()), Bytes(old.begin() + 8192, old.end()));
    // A directory of palettes, each with the template of its name where there is one.
    test::fs::create_directory(dir / "pals");
    test::fs::create_directory(dir / "old");
    test::write_bytes(dir / "pals" / "P.PAL", pal);
    test::write_bytes(dir / "pals" / "OLD.PAL", pal);
    test::write_bytes(dir / "old" / "OLD.CMP", old);
    // P has no match in old and gets the ramp, so its map equals L.CMP; OLD has one and equals
    // T.CMP.
    ASSERT_EQ(run_in(dir, "cmpmake", {"--template", "old", "pals", "maps"}).exit_code, 0);
    EXPECT_EQ(test::read_bytes(dir / "maps" / "P.CMP"), map);
    EXPECT_EQ(test::read_bytes(dir / "maps" / "OLD.CMP"), t);
    test::write_bytes(dir / "SHORT.CMP", Bytes(8319, 0));
    r = run_in(dir, "cmpmake", {"--template", "SHORT.CMP", "p.pal", "S.CMP"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_FALSE(test::fs::exists(dir / "S.CMP"));
}

// A map whose every entry tells its place: level L of colour c is (c + 7 L) mod 256.
Bytes telling_map() {
    Bytes map(8320, 0);
    // Neighbouring colours differ by 1 and neighbouring levels by 7, so a row or column read one
    // off shows up. The cast wraps: level 31 of colour 255 is 255 + 217 = 472, kept as 216. The
    // tail stays 0.
    for (int l = 0; l < 32; ++l)
        for (int c = 0; c < 256; ++c) map[l * 256 + c] = static_cast<std::uint8_t>(c + 7 * l);
    return map;
}

TEST(ColourMaps, CmpoutWritesTheLevelsAsRowsOfAPalettePicture) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", sample_palette());
    test::fs::create_directory(dir / "maps");
    test::write_bytes(dir / "maps" / "A.CMP", telling_map());
    test::write_bytes(dir / "maps" / "b.cmp", Bytes(100, 0));
    auto r = run_in(dir, "cmpout", {"maps/A.CMP", "p.pal", "a.png"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto image = test::read_png(dir / "a.png");
    ASSERT_TRUE(image && image->indexed);
    ASSERT_EQ(image->width, 256);
    ASSERT_EQ(image->height, 32);
    const Bytes pal = sample_palette();
    // The column is the colour and the row the level, with level 0 at the top. The pixel holds the
    // map's byte itself as an index, so repeated colours cannot hide a wrong one.
    for (int l = 0; l < 32; ++l)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(image->at(c, l), (c + 7 * l) % 256) << l << " " << c;
    // Entry 5 starts at byte 15. The PNG's components are the palette's times 4, so 63 becomes
    // 252.
    EXPECT_EQ(image->palette[5], (test::Rgb{static_cast<std::uint8_t>(pal[15] * 4),
                                            static_cast<std::uint8_t>(pal[16] * 4),
                                            static_cast<std::uint8_t>(pal[17] * 4)}));
    r = run_in(dir, "cmpout", {"maps", "p.pal", "pngs"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("b.cmp is 100 bytes long"), std::string::npos) << r.err;
    EXPECT_TRUE(test::fs::exists(dir / "pngs" / "A.PNG"));
}

TEST(ColourMaps, CmplookShowsTheThirtyTwoRowsAndTellsTheSwatchUnderTheCursor) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / "p.pal", sample_palette());
    test::write_bytes(dir / "A.CMP", telling_map());
    // The checks below count on shot n being the screen after n keys, shot 0 before the first: two
    // steps right reach colour 2, Up level 30, PgUp level 0.
    const auto r = test::run({test::program("cmplook").string(), "A.CMP", "p.pal"},
                             {.cwd = dir.path(),
                              .env = {{"BRELK_KEYS", "{Right} {Right} {Up} {PgUp} {Esc}"},
                                      {"BRELK_KEYS_FILE", std::nullopt},
                                      {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::vector<test::Image> shots;
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) shots.push_back(*image);
    ASSERT_GE(shots.size(), 5u);
    // 640 x 480: swatches of 2 x 12 from (64, 56), level 0 at the top.
    int wrong = 0;
    // 24576 pixels are looked at, so misses are counted and no more than five reported. The three
    // points of a swatch take in both its columns and its first, middle and last rows.
    for (int l = 0; l < 32; ++l)
        for (int c = 0; c < 256; ++c) {
            const int x = 64 + 2 * c, y = 56 + 12 * l;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 6}, {0, 11}})
                if (shots[0].at(x + dx, y + dy) != (c + 7 * l) % 256 && ++wrong <= 5)
                    ADD_FAILURE() << "level " << l << " colour " << c;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(test::text_at(shots[0], 4, 4, 10, 255), "A.CMP");
    // The cursor starts at full light on colour 0. What a swatch takes is (c + 7 L) mod 256: 7 *
    // 31 = 217, and for level 30 and colour 2, 210 + 2 = 212.
    EXPECT_EQ(test::text_at(shots[0], 4, 13, 40, 255), "Level 31  Colour 0  takes 217");
    EXPECT_EQ(test::text_at(shots[2], 4, 13, 40, 255), "Level 31  Colour 2  takes 219");
    EXPECT_EQ(test::text_at(shots[3], 4, 13, 40, 255), "Level 30  Colour 2  takes 212");
    EXPECT_EQ(test::text_at(shots[4], 4, 13, 40, 255), "Level 0  Colour 2  takes 2");
    // The cursor: ticks of colour 255 above its column and left of its row.
    for (int x = 67; x <= 70; ++x) EXPECT_EQ(shots[4].at(x, 52), x == 68 || x == 69 ? 255 : 0) << x;
    // Level 0 covers y 56 to 67 and is marked at its middle, 62; the next row, at 74, must be
    // clear. With the cursor on level 30 the mark is at 56 + 360 + 6 = 422.
    EXPECT_EQ(shots[4].at(60, 56 + 6), 255);
    EXPECT_EQ(shots[4].at(60, 56 + 12 + 6), 0);
    EXPECT_EQ(shots[3].at(60, 56 + 30 * 12 + 6), 255);
    // A file that is no colour map.
    test::write_bytes(dir / "B.CMP", Bytes(8000, 0));
    const auto bad = test::run_in(dir.path(), "cmplook", {"B.CMP", "p.pal"}, "x");
    EXPECT_EQ(bad.exit_code, 50);
    EXPECT_NE(bad.out.find("B.CMP is not a colour map: it is 8000 bytes long"), std::string::npos)
        << bad.out;
}

TEST(ColourMaps, TheSampleLinksEveryPictureConverterInBrelksDirectory) {
    test::TempDir dir;
    ASSERT_EQ(test::run({test::program("mkdemo").string(), (dir / "sample").string()}).exit_code,
              0);
    for (const char* name : {"palconv", "fmeout", "fmein", "waxout", "waxin", "bmin", "cmplook",
                             "cmpmake", "cmpout"}) {
        SCOPED_TRACE(name);
        const test::fs::path link = dir / "sample" / "brelk" / name;
        EXPECT_TRUE(test::fs::is_symlink(link));
        // Both sides are resolved, so the link may be relative or absolute and the build directory
        // may itself be reached through a link.
        EXPECT_EQ(test::fs::canonical(link), test::fs::canonical(test::program(name)));
    }
}

}  // namespace
