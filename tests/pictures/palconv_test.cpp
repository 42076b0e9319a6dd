// palconv as a user runs it: palettes through every format and back, the
// text palettes that editors write, and damaged ones refused.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/pictures/run.hpp"

namespace {

using pictures_test::Bytes;
using pictures_test::pal_of;
using pictures_test::run_in;

// Every component from 0 to 63 somewhere, with repeated colours (entries
// 200 to 255 repeat 0 to 55) that a by-position reading must keep.
Bytes every_level() {
    return pal_of([](int i) {
        const int j = i >= 200 ? i - 200 : i;
        return std::tuple{j % 64, (j * 5 + 7) % 64, 63 - j % 64};
    });
}

TEST(Palconv, ThroughEveryFormatAndBackGivesTheSameBytes) {
    test::TempDir dir;
    const Bytes pal = every_level();
    test::write_bytes(dir / "A.PAL", pal);
    for (const auto& [to, name] :
         {std::pair{"gpl", "a.gpl"}, {"jasc", "j.pal"}, {"png", "s.png"}}) {
        SCOPED_TRACE(name);
        auto r = run_in(dir, "palconv", {"--to", to, "A.PAL", name});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = run_in(dir, "palconv", {name, "BACK.PAL"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(test::read_bytes(dir / "BACK.PAL"), pal);
        EXPECT_EQ(r.err, "");
    }
    // Between the editors' formats too, and by output name alone.
    ASSERT_EQ(run_in(dir, "palconv", {"a.gpl", "t.png"}).exit_code, 0);
    ASSERT_EQ(run_in(dir, "palconv", {"--to", "jasc", "t.png", "k.pal"}).exit_code, 0);
    ASSERT_EQ(run_in(dir, "palconv", {"k.pal", "l.gpl"}).exit_code, 0);
    EXPECT_EQ(test::read_file(dir / "l.gpl"),
              test::read_file(dir / "a.gpl").replace(19, 1, "l"));  // "Name: a" -> "Name: l"
    ASSERT_EQ(run_in(dir, "palconv", {"l.gpl", "C.PAL"}).exit_code, 0);
    EXPECT_EQ(test::read_bytes(dir / "C.PAL"), pal);
}

TEST(Palconv, GimpAndJascPalettesAsEditorsWriteThem) {
    test::TempDir dir;
    // GIMP: a name, columns, comments, blanks, colour names with spaces,
    // aligned numbers; another editor's with CR LF and tabs, no header lines.
    test::write_file(dir / "gimp.gpl",
                     "GIMP Palette\nName: Sample ramp\nColumns: 4\n#\n# a comment\n"
                     "  0   0   0\tUntitled\n255 128   4\tOrange peel\n 12  34  56\n\n");
    test::write_file(dir / "other.gpl",
                     "GIMP Palette\r\n#Palette Name: x\r\n#Description: y\r\n#Colors: 2\r\n"
                     "8\t9\t10\tfirst\r\n250\t251\t252\tsecond\r\n");
    // Paint Shop Pro's CR LF; another editor's LF with alpha as a fourth number.
    test::write_file(dir / "psp.pal",
                     "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 128 4\r\n12 34 56\r\n");
    test::write_file(dir / "alpha.pal", "JASC-PAL\n0100\n2\n8 9 10 255\n250 251 252 0\n");
    auto expect = [&](const char* name, const Bytes& first) {
        SCOPED_TRACE(name);
        const auto r = run_in(dir, "palconv", {name, "OUT.PAL"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Bytes want(768, 0);
        std::copy(first.begin(), first.end(), want.begin());
        EXPECT_EQ(test::read_bytes(dir / "OUT.PAL"), want);
    };
    // Components divided by 4, the entries past the colours black.
    expect("gimp.gpl", {0, 0, 0, 63, 32, 1, 3, 8, 14});
    expect("psp.pal", {0, 0, 0, 63, 32, 1, 3, 8, 14});
    expect("other.gpl", {2, 2, 2, 62, 62, 63});
    expect("alpha.pal", {2, 2, 2, 62, 62, 63});
}

TEST(Palconv, ADamagedPaletteIsRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"short.gpl", "GIMP Palette\n1 2\n"},
        {"big.gpl", "GIMP Palette\n256 0 0\n"},
        {"word.gpl", "GIMP Palette\n1 2 x3\n"},
        {"empty.gpl", "GIMP Palette\nName: none\n"},
        {"count.pal", "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n1 1 1\r\n"},
        {"zero.pal", "JASC-PAL\r\n0100\r\n0\r\n"},
        {"huge.pal", "JASC-PAL\r\n0100\r\n99999999999\r\n"},
        {"version.pal", "JASC-PAL\r\n0200\r\n1\r\n0 0 0\r\n"},
        {"minus.pal", "JASC-PAL\r\n0100\r\n1\r\n-1 0 0\r\n"},
        {"notgimp.gpl", "GIMP Palett\n0 0 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_file(dir / c.name, c.text);
        test::write_file(dir / "KEEP.PAL", "old");
        for (const char* out : {"NEW.PAL", "KEEP.PAL", "new.gpl"}) {
            const auto r = run_in(dir, "palconv", {c.name, out});
            EXPECT_EQ(r.exit_code, 3);
            EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(test::fs::exists(dir / "NEW.PAL"));
        EXPECT_FALSE(test::fs::exists(dir / "new.gpl"));
        EXPECT_EQ(test::read_file(dir / "KEEP.PAL"), "old");
    }
}

TEST(Palconv, PicturesAreReadByPositionAndLargeComponentsWarn) {
    test::TempDir dir;
    // Pillow: a palette picture with a repeated entry, an RGB picture whose
    // colours come in order of first appearance, an RGB swatch grid of 32 px.
    const auto made = pictures_test::python(R"(
import sys
from PIL import Image
d = sys.argv[1]
p = Image.new("P", (3, 2))
p.putpalette([40, 80, 120, 40, 80, 120, 4, 8, 12] + [0] * 759)
p.putdata([2, 1, 0, 0, 1, 2])
p.save(d + "/pal.png")
q = Image.new("RGB", (3, 1))
q.putdata([(200, 100, 0), (4, 4, 4), (200, 100, 0)])
q.save(d + "/rgb.png")
g = Image.new("RGB", (512, 512))
for i in range(256):
    for y in range(32):
        for x in range(32):
            g.putpixel((i % 16 * 32 + x, i // 16 * 32 + y), (i, 255 - i, i // 2))
g.save(d + "/grid.png")
)",
                                            {dir.path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    auto read = [&](const char* name) {
        const auto r = run_in(dir, "palconv", {name, "OUT.PAL"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return test::read_bytes(dir / "OUT.PAL");
    };
    Bytes pal = read("pal.png");
    EXPECT_EQ(Bytes(pal.begin(), pal.begin() + 9), (Bytes{10, 20, 30, 10, 20, 30, 1, 2, 3}));
    pal = read("rgb.png");
    EXPECT_EQ(Bytes(pal.begin(), pal.begin() + 9), (Bytes{50, 25, 0, 1, 1, 1, 0, 0, 0}));
    pal = read("grid.png");
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(Bytes(pal.begin() + 3 * i, pal.begin() + 3 * i + 3),
                  (Bytes{static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>((255 - i) / 4),
                         static_cast<std::uint8_t>(i / 2 / 4)}))
            << i;

    // Components above 63 are taken as the screen takes them, with a warning.
    Bytes wide(768, 0);
    wide[0] = 64 + 5, wide[4] = 255;
    test::write_bytes(dir / "WIDE.PAL", wide);
    const auto r = run_in(dir, "palconv", {"WIDE.PAL", "w.gpl"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_NE(test::read_file(dir / "w.gpl").find(" 20   0   0\tIndex 0\n  0 252   0\tIndex 1\n"),
              std::string::npos);
}

TEST(Palconv, ADirectoryOfPalettesConvertsEachAndGoesOnPastADamagedOne) {
    test::TempDir dir;
    test::fs::create_directory(dir / "in");
    test::write_bytes(dir / "in" / "A.PAL", every_level());
    test::write_file(dir / "in" / "b.gpl", "GIMP Palette\n1 2 3\n");
    test::write_file(dir / "in" / "bad.gpl", "GIMP Palette\n1 2\n");
    test::write_file(dir / "in" / "notes.txt", "no palette");
    EXPECT_EQ(run_in(dir, "palconv", {"in", "out"}).exit_code, 1);  // no kind to write
    const auto r = run_in(dir, "palconv", {"--to", "gpl", "in", "out"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("bad.gpl"), std::string::npos) << r.err;
    EXPECT_TRUE(test::fs::exists(dir / "out" / "A.gpl"));
    EXPECT_TRUE(test::fs::exists(dir / "out" / "b.gpl"));
    EXPECT_EQ(std::distance(test::fs::directory_iterator(dir / "out"), {}), 2);
    ASSERT_EQ(run_in(dir, "palconv", {"--to", "pal", "out", "back"}).exit_code, 0);
    EXPECT_EQ(test::read_bytes(dir / "back" / "A.pal"), every_level());
}

}  // namespace
