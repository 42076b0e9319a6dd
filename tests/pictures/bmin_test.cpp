// bmin as a user runs it: TEXOUT's pictures back into the same cells and,
// over the BM TEXOUT read, the same bytes; TEXIN's BM for one picture;
// dithering; templates that do not fit; directories.
#include <gtest/gtest.h>

#include "tests/pictures/run.hpp"
#include "tests/texture/bm_files.hpp"

namespace {

using pictures_test::Bytes;
using pictures_test::run_in;

Bytes palette() {
    return pictures_test::pal_of([](int i) {
        return std::tuple{i % 64, (i / 4 + 9 * (i % 4)) % 64, (i * 7) % 64};
    });
}

// An animated BM of three cells of different sizes, a table of its own, odd
// header bytes and cell headers, and bytes after the last cell.
Bytes animated() {
    Bytes b = bmtest::multiple_bm(777, 3, 5, 4 * 3 + 1,
                                  {bmtest::cell(4, 3, bmtest::ramp(12, 7), 0xA1),
                                   bmtest::cell(2, 5, bmtest::ramp(10, 200, 3), 0xB2),
                                   bmtest::cell(6, 6, bmtest::ramp(36, 1, 5), 0xC3)});
    b[8] = 0x12, b[20] = 0x34;
    b.insert(b.end(), {9, 8, 7});
    return b;
}

TEST(Bmin, TexoutThenBminGivesTheSameCellsAndOverTheTemplateTheSameBytes) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::write_bytes(dir / "ANIM.BM", animated());
    auto r = run_in(dir, "texout", {"ANIM.BM", "p.pal", "anim.png"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    ASSERT_TRUE(test::fs::exists(dir / "anim-03.png"));
    // The name TEXOUT was given stands for its cells.
    r = run_in(dir, "bmin", {"anim.png", "p.pal", "NEW.BM"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Without a template: WIDTH 1, HEIGHT and DATASIZE the data area's size,
    // ANIMATION 0, a table of 9 zeros, each cell with TEXIN's header bytes 4 to 31.
    Bytes want = bmtest::bm_header({1, 10 + 3 * 28 + 58, 0, 3, 0, 0, 0, 10 + 3 * 28 + 58});
    want.resize(want.size() + 10, 0);
    for (const Bytes& c : {bmtest::simple_bm(4, 3, bmtest::ramp(12, 7)),
                           bmtest::simple_bm(2, 5, bmtest::ramp(10, 200, 3)),
                           bmtest::simple_bm(6, 6, bmtest::ramp(36, 1, 5))})
        want.insert(want.end(), c.begin() + 4, c.end());
    EXPECT_EQ(test::read_bytes(dir / "NEW.BM"), want);
    // Its cells, read back by TEXOUT, are the same pictures.
    ASSERT_EQ(run_in(dir, "texout", {"NEW.BM", "p.pal", "again.png"}).exit_code, 0);
    for (const char* k : {"01", "02", "03"})
        EXPECT_EQ(test::read_bytes(dir / (std::string("again-") + k + ".png")),
                  test::read_bytes(dir / (std::string("anim-") + k + ".png")))
            << k;
    r = run_in(
        dir, "bmin",
        {"--template", "ANIM.BM", "anim-01.png", "anim-02.png", "anim-03.png", "p.pal", "SAME.BM"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::read_bytes(dir / "SAME.BM"), animated());

    // BMP cells, by the names TEXOUT gives them.
    ASSERT_EQ(run_in(dir, "texout", {"ANIM.BM", "p.pal", "ANIM.BMP"}).exit_code, 0);
    ASSERT_TRUE(test::fs::exists(dir / "ANIM.B03"));
    r = run_in(dir, "bmin", {"--template", "ANIM.BM", "ANIM.BMP", "p.pal", "BMP.BM"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::read_bytes(dir / "BMP.BM"), animated());

    // A simple BM with header bytes of its own.
    Bytes simple = bmtest::simple_bm(5, 4, bmtest::ramp(20, 30, 7), 0x36, 2);
    simple[28] = 0x77;
    test::write_bytes(dir / "S.BM", simple);
    ASSERT_EQ(run_in(dir, "texout", {"S.BM", "p.pal", "s.png"}).exit_code, 0);
    ASSERT_EQ(run_in(dir, "bmin", {"--template", "S.BM", "s.png", "p.pal", "T.BM"}).exit_code, 0);
    EXPECT_EQ(test::read_bytes(dir / "T.BM"), simple);
}

TEST(Bmin, OnePictureGivesTexinsBmAndTheMultipleHeaderIsAsDocumented) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::write_file(dir / "BRELK.INI", "[TEXOUT-RGB]\nR=2\nG=3\nB=1\n");
    const auto made = pictures_test::python(R"(
import sys
from PIL import Image
d = sys.argv[1]
im = Image.new("RGBA", (37, 23))
im.putdata([(x * 7 % 256, y * 11 % 256, (x * y) % 256, 255 if (x + y) % 7 else 100)
            for y in range(23) for x in range(37)])
im.save(d + "/rgba.png")
im.convert("P", palette=Image.ADAPTIVE, colors=50).save(d + "/pal.png")
)",
                                            {dir.path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    for (const char* name : {"rgba.png", "pal.png"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_in(dir, "texin", {name, "p.pal", "TEXIN.BM"}).exit_code, 0);
        ASSERT_EQ(run_in(dir, "bmin", {name, "p.pal", "BMIN.BM"}).exit_code, 0);
        EXPECT_EQ(test::read_bytes(dir / "BMIN.BM"), test::read_bytes(dir / "TEXIN.BM"));
    }
    // Two pictures: a multiple BM of TEXIN's cells.
    ASSERT_EQ(run_in(dir, "bmin", {"rgba.png", "pal.png", "p.pal", "TWO.BM"}).exit_code, 0);
    const Bytes one = test::read_bytes(dir / "TEXIN.BM");  // of pal.png
    const Bytes two = test::read_bytes(dir / "TWO.BM");
    const std::size_t cell = 28 + 37 * 23, data = 10 + 2 * cell;
    ASSERT_EQ(two.size(), 32 + data);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 32),
              bmtest::bm_header(
                  {1, static_cast<long>(data), 0, 2, 0, 0, 0, static_cast<long long>(data)}));
    EXPECT_EQ(Bytes(two.begin() + 32, two.begin() + 42), Bytes(10, 0));
    // The second cell: TEXIN's header bytes 4 to 31, then its pixels.
    EXPECT_EQ(Bytes(two.begin() + 42 + cell, two.end()), Bytes(one.begin() + 4, one.end()));
}

TEST(Bmin, DitheringMixesTheTwoNearestEntries) {
    test::TempDir dir;
    // Only black and white far from the grey but for magenta elsewhere.
    test::write_bytes(dir / "bw.pal", pictures_test::pal_of([](int i) {
                          return i == 0   ? std::tuple{0, 0, 0}
                                 : i == 1 ? std::tuple{63, 63, 63}
                                          : std::tuple{63, 0, 63};
                      }));
    const auto made = pictures_test::python(R"(
import sys
from PIL import Image
Image.new("RGB", (40, 40), (96, 96, 96)).save(sys.argv[1] + "/grey.png")
)",
                                            {dir.path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_EQ(run_in(dir, "bmin", {"--dither", "grey.png", "bw.pal", "D.BM"}).exit_code, 0);
    ASSERT_EQ(run_in(dir, "bmin", {"grey.png", "bw.pal", "N.BM"}).exit_code, 0);
    const Bytes d = test::read_bytes(dir / "D.BM"), n = test::read_bytes(dir / "N.BM");
    ASSERT_EQ(d.size(), 32u + 1600);
    const long white = std::count(d.begin() + 32, d.end(), 1);
    EXPECT_EQ(std::count(d.begin() + 32, d.end(), 0) + white, 1600);
    EXPECT_NEAR(white, 1600 * 96.0 / 252, 16);
    EXPECT_EQ(std::count(n.begin() + 32, n.end(), 0), 1600);
}

TEST(Bmin, TemplatesThatDoNotFitAreRefusedAndDirectoriesGoOn) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::write_bytes(dir / "ANIM.BM", animated());
    ASSERT_EQ(run_in(dir, "texout", {"ANIM.BM", "p.pal", "anim.png"}).exit_code, 0);
    const Bytes compressed = bmtest::bm_header({4, 4, 4, 4, 0, 0, 1, 0});
    test::write_bytes(dir / "C.BM", compressed);
    Bytes cut = animated();
    cut.resize(32 + 1 + 13 + 28 + 12 + 28 + 10);
    test::write_bytes(dir / "CUT.BM", cut);
    const struct {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"--template", "ANIM.BM", "anim-01.png", "anim-02.png"}, "has 3 cells, not the 2"},
        {{"--template", "ANIM.BM", "anim-02.png", "anim-01.png", "anim-03.png"},
         "has cell 1 of 4 x 3"},
        {{"--template", "C.BM", "anim-01.png"}, "compressed"},
        {{"--template", "CUT.BM", "anim.png"}, "cut short at cell 3"},
        {{"--template", "ANIM.BM", "missing.png"}, "missing.png cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"p.pal", "OUT.BM"});
        const auto r = run_in(dir, "bmin", args);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(test::fs::exists(dir / "OUT.BM"));
    }
    // A directory: the cells of anim together, a simple picture alone, a
    // damaged one reported; with templates of the same names.
    test::fs::create_directory(dir / "in");
    for (const char* k : {"01", "02", "03"})
        test::fs::copy_file(dir / (std::string("anim-") + k + ".png"),
                            dir / "in" / (std::string("ANIM-") + k + ".png"));
    test::write_bytes(dir / "S.BM", bmtest::simple_bm(3, 2, bmtest::ramp(6, 40)));
    ASSERT_EQ(run_in(dir, "texout", {"S.BM", "p.pal", "in/s.png"}).exit_code, 0);
    test::write_file(dir / "in" / "bad.bmp", "BM broken");
    const auto r = run_in(dir, "bmin", {"--template", ".", "in", "p.pal", "out"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("bad.bmp"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_bytes(dir / "out" / "ANIM.BM"), animated());
    EXPECT_EQ(test::read_bytes(dir / "out" / "s.bm"), bmtest::simple_bm(3, 2, bmtest::ramp(6, 40)));
    EXPECT_FALSE(test::fs::exists(dir / "out" / "bad.bm"));
}

}  // namespace
