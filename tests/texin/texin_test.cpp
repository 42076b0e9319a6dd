/*
 * Runs the built TEXIN on small BMP and PAL files and checks its exit code, its printed text and
 * the bytes of the BM it writes. The fixture gives each test a fresh directory with a settings
 * file and a palette; the test adds or replaces inputs, runs the program there and reads OUT.BM
 * back. Expected BMs come from bmtest::simple_bm, with the pixels in columns from the bottom up.
 * Most palettes have distinct colours, so a pixel's index shows which entry was matched.
 */
#include <gtest/gtest.h>

#include "tests/texin/texin_run.hpp"

namespace {

using bmtest::Bytes;
using texin_test::kBanner;
using texin_test::texin;

// The directory and the palette are members, so they exist before SetUp writes into the one and
// from the other. A test that changes the palette copies pal and saves it under another name,
// leaving T.PAL as it is.
class Texin : public testing::Test {
  protected:
    void SetUp() override {
        // Has no TEXOUT-RGB section, so these tests run with the weights TEXIN uses when none are
        // set.
        test::write_file(dir / "BRELK.INI", "[OTHER]\nX=1\n");
        test::write_bytes(dir / "T.PAL", pal);
    }
    void write(const std::string& name, const Bytes& b) { test::write_bytes(dir / name, b); }
    Bytes read(const std::string& name) { return test::read_bytes(dir / name); }
    bool exists(const std::string& name) { return test::fs::exists(dir / name); }

    // A bottom-up picture with the palette's colours, rows[0] the bottom row.
    Bytes picture(int w, int h, const std::vector<std::vector<std::uint8_t>>& rows) {
        bmtest::BmpLayout s;
        s.width = w;
        s.height = h;
        // The table has all 256 colours in PAL order, so each pixel has an exact match at its own
        // index.
        s.table = texin_test::table_of(pal);
        s.rows = rows;
        return bmtest::bmp(s);
    }

    test::TempDir dir;
    Bytes pal = texin_test::distinct_palette();
};

TEST_F(Texin, UsageUnlessThreeArguments) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"IN.BMP"}, {"IN.BMP", "T.PAL", "OUT.BM", "X"}}) {
        // Tried with no argument, one and four: too many is refused just like too few.
        const auto r = texin(dir, args);
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_TRUE(r.out.starts_with(kBanner)) << r.out;
        EXPECT_TRUE(r.out.ends_with("\nUsage is  TEXIN bmpfile.BMP palfile.PAL bmfile.BM\n"))
            << r.out;
    }
}

TEST_F(Texin, SettingsFileIsRequired) {
    // SetUp has written the file, so it is taken away again. The other inputs are valid, which
    // leaves the settings as the only cause of exit code 70.
    test::fs::remove(dir / "BRELK.INI");
    write("IN.BMP", picture(1, 1, {{1}}));
    const auto r = texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"});
    EXPECT_EQ(r.exit_code, 70);
    EXPECT_TRUE(
        r.out.ends_with("\nTEXIN can't find BRELK.INI\nPlease restore and reconfigure it.\n\n"))
        << r.out;
    EXPECT_FALSE(exists("OUT.BM"));
}

TEST_F(Texin, MissingInputIsReportedAfterAKeyWait) {
    write("IN.BMP", picture(1, 1, {{1}}));
    for (const auto& [args, missing] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"NONE.BMP", "T.PAL", "OUT.BM"}, "NONE.BMP"},
             {{"IN.BMP", "NONE.PAL", "OUT.BM"}, "NONE.PAL"}}) {
        SCOPED_TRACE(missing);
        // The key on the input ends the wait and the run gives 20. With no key to read, the same
        // error ends with 99 instead.
        auto r = texin(dir, args, "x");
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_TRUE(r.out.ends_with(missing + " doesn't exist! \nPress Any Key To Continue.\n"))
            << r.out;
        EXPECT_EQ(texin(dir, args, "").exit_code, 99);
        EXPECT_FALSE(exists("OUT.BM"));
    }
}

TEST_F(Texin, RowsAreTransposedIntoColumns) {
    // 3 x 2: pixel data bytes 10 11 12 pad 13 14 15 pad.
    write("IN.BMP", picture(3, 2, {{10, 11, 12}, {13, 14, 15}}));
    const auto r = texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kBanner + "BRELK for Linux, BMP to BM texture converter\n");
    // Column 0 is 10 from the bottom row and 13 from the one above, then come 11 14 and 12 15.
    // Neither pad byte may show up. Height 2 is a power of two, hence the flags 0x36 and log2 1.
    EXPECT_EQ(read("OUT.BM"), bmtest::simple_bm(3, 2, {10, 13, 11, 14, 12, 15}, 0x36, 1));
}

TEST_F(Texin, HeaderFlagsFollowTheHeight) {
    struct Case {
        int w, h, flags, log2;
    };
    // Powers of two from 64 to 1024 get 0x36 and their exponent, such as 8 for 256. Height 200
    // gets zeros, and so does height 1, although it is 2 to the power 0.
    for (const Case c : {Case{64, 64, 0x36, 6}, Case{64, 200, 0, 0}, Case{4, 256, 0x36, 8},
                         Case{5, 1, 0, 0}, Case{2, 1024, 0x36, 10}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        std::vector<std::vector<std::uint8_t>> rows(c.h, std::vector<std::uint8_t>(c.w));
        // The cast wraps at 256: x = 63, y = 199 gives 388, stored as 132. Any index will do,
        // since each has its own colour in T.PAL.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) rows[y][x] = static_cast<std::uint8_t>(x * 3 + y);
        write("IN.BMP", picture(c.w, c.h, rows));
        ASSERT_EQ(texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"}).exit_code, 0);
        Bytes data;
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y) data.push_back(rows[y][x]);
        const Bytes out = read("OUT.BM");
        EXPECT_EQ(out, bmtest::simple_bm(c.w, c.h, data, c.flags, c.log2));
        // A header of 32 bytes and one byte for each pixel, with no padding between columns.
        EXPECT_EQ(out.size(), 32u + static_cast<std::size_t>(c.w * c.h));
    }
}

TEST_F(Texin, ColoursAreMatchedWithTheWeightsOfTheSettings) {
    // BMP index 9 is (40, 10, 10), index 5 black. PAL entry 1 matches index
    // 9 in red only, entry 2 is near in all three, entry 5 is (255, 255, 0),
    // every other entry (20, 40, 40).
    Bytes p = bmtest::palette([](int) { return std::tuple{20, 40, 40}; });
    // Entry 1 becomes (40, 60, 60), entry 2 (38, 10, 10) and entry 5 (255, 255, 0), the last
    // beyond the usual 0 to 63.
    p[3] = 40, p[4] = 60, p[5] = 60;
    p[6] = 38, p[7] = 10, p[8] = 10;
    p[15] = 255, p[16] = 255, p[17] = 0;
    write("W.PAL", p);
    bmtest::BmpLayout s;
    s.width = 2;
    s.height = 1;
    s.table = std::vector<bmtest::Rgb>(256, {0, 0, 0});
    // The table holds PAL components times 4, so 160, 40, 40 stands for (40, 10, 10).
    s.table[9] = {160, 40, 40};
    s.rows = {{9, 5}};
    write("IN.BMP", bmtest::bmp(s));
    struct Case {
        const char* ini;
        Bytes expected;
    };
    for (const Case& c : {
             // With red alone, index 9 takes entry 1, an exact 40, and black takes entry 0, whose
             // red of 20 is nearest and which comes first among its equals. Leaving R out gives
             // the same, so a missing key does not count as 0. With all three at 0 the pixels keep
             // their indices, 9 and 5.
             Case{"[OTHER]\nR=0\n", {2, 2}},
             Case{"[TEXOUT-RGB]\nR=1\nG=0\nB=0\n", {1, 0}},
             Case{"[TEXOUT-RGB]\nG=0\nB=0\n", {1, 0}},
             Case{"[TEXOUT-RGB]\nR=0\nG=0\nB=0\n", {9, 5}},
             // Black against (255, 255, 0) goes beyond 32 bits: still far.
             Case{"[TEXOUT-RGB]\nR=32767\nG=32767\nB=1\n", {2, 2}},
         }) {
        SCOPED_TRACE(c.ini);
        test::write_file(dir / "BRELK.INI", c.ini);
        ASSERT_EQ(texin(dir, {"IN.BMP", "W.PAL", "OUT.BM"}).exit_code, 0);
        const Bytes out = read("OUT.BM");
        EXPECT_EQ(Bytes(out.begin() + 32, out.end()), c.expected);
    }
}

TEST_F(Texin, EveryUncompressedEightBitLayoutIsRead) {
    // 5 x 3 (rows padded by 3), using the first 20 colours.
    const std::vector<std::vector<std::uint8_t>> rows = {
        {0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {19, 18, 17, 16, 15}};
    // One result serves all layouts: header size, table length, gap and row order must not change
    // the picture. Column 0 is 0, 5, 19 from the bottom up.
    const Bytes expected =
        bmtest::simple_bm(5, 3, {0, 5, 19, 1, 6, 18, 2, 7, 17, 3, 8, 16, 4, 9, 15});
    struct Case {
        const char* what;
        long info_size;
        int entries;
        bool used_zero;
        long gap;
        bool top_down;
    };
    // A table of 20 entries is just enough, because the highest index in the rows is 19.
    for (const Case& c : {Case{"plain", 40, 256, false, 0, false},
                          Case{"info header of 108", 108, 256, false, 0, false},
                          Case{"info header of 124", 124, 256, false, 0, false},
                          Case{"20 colours", 40, 20, false, 0, false},
                          Case{"0 counting 256", 40, 256, true, 0, false},
                          Case{"gap before the pixels", 124, 20, false, 6, false},
                          Case{"top-down", 40, 256, false, 0, true},
                          Case{"top-down, 20 colours, 124", 124, 20, false, 2, true}}) {
        SCOPED_TRACE(c.what);
        bmtest::BmpLayout s;
        s.width = 5;
        s.height = 3;
        s.table = texin_test::table_of(pal, c.entries);
        s.rows = rows;
        s.info_size = c.info_size;
        s.used_zero = c.used_zero;
        s.gap = c.gap;
        s.top_down = c.top_down;
        write("IN.BMP", bmtest::bmp(s));
        const auto r = texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const Bytes out = read("OUT.BM");
        EXPECT_EQ(out, expected);
    }
}

TEST_F(Texin, ColoursMissingFromAShortTableAreBlack) {
    // Index 30 lies past a table of 20 entries: black, the nearest PAL black.
    Bytes p = pal;
    // Makes entry 40 the only black: in distinct_palette green is at least 3 everywhere. Entry 0
    // is close at (0, 3, 0), so only a true black gives 40.
    p[3 * 40] = p[3 * 40 + 1] = p[3 * 40 + 2] = 0;
    write("B.PAL", p);
    bmtest::BmpLayout s;
    s.width = 2;
    s.height = 1;
    s.table = texin_test::table_of(p, 20);
    s.rows = {{30, 4}};
    write("IN.BMP", bmtest::bmp(s));
    ASSERT_EQ(texin(dir, {"IN.BMP", "B.PAL", "OUT.BM"}).exit_code, 0);
    EXPECT_EQ(read("OUT.BM"), bmtest::simple_bm(2, 1, {40, 4}));
}

TEST_F(Texin, PicturesLargerThanTheBuffersConvert) {
    // 401 x 350 is beyond the 140000 bytes that need no larger buffer.
    std::vector<std::vector<std::uint8_t>> rows(350, std::vector<std::uint8_t>(401));
    // 401 x 350 is 140350 pixels, just over the limit. The width also needs 3 padding bytes in
    // each row.
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 401; ++x) rows[y][x] = static_cast<std::uint8_t>(x + 7 * y);
    write("IN.BMP", picture(401, 350, rows));
    ASSERT_EQ(texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"}).exit_code, 0);
    const Bytes out = read("OUT.BM");
    ASSERT_EQ(out.size(), 32u + 401u * 350u);
    // Samples the corners and some places between. Pixel (x, y) lies at 32 + x * 350 + y; at x =
    // 199, y = 100 the value is 899 wrapped to 131.
    for (int y : {0, 100, 249, 250, 349})
        for (int x : {0, 199, 400}) EXPECT_EQ(out[32 + x * 350 + y], rows[y][x]) << x << "," << y;
}

TEST_F(Texin, BmThatCannotBeWrittenIsReported) {
    write("IN.BMP", picture(1, 1, {{1}}));
    // The directory nodir is never made, so opening the output fails although both inputs are
    // good.
    const auto r = texin(dir, {"IN.BMP", "T.PAL", "nodir/OUT.BM"});
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_TRUE(r.out.ends_with("\nCannot write nodir/OUT.BM\n")) << r.out;
}

TEST_F(Texin, TexoutPicturesComeBackByteForByte) {
    // Every pixel value, a palette with repeated colours and 63 components.
    Bytes p = bmtest::palette([](int i) { return std::tuple{i % 64, 63, (i / 4) % 64}; });
    // Sets the red of entries 200 and 201 to 5, which makes both (5, 63, 50). Pixel 201 must still
    // come back as 201, so on equal colours its own index has to win over the lower one.
    p[3 * 200] = p[3 * 201] = 5;
    write("P.PAL", p);
    const Bytes bm = bmtest::simple_bm(16, 16, bmtest::ramp(256, 0, 1), 0x36, 4);
    write("IN.BM", bm);
    // 13 x 20 has padded rows and a height that is no power of two, unlike the 16 x 16 picture
    // before it.
    const Bytes bm2 = bmtest::simple_bm(13, 20, bmtest::ramp(260, 255, -1));
    write("ODD.BM", bm2);
    for (const auto& [name, original] :
         std::vector<std::pair<std::string, Bytes>>{{"IN.BM", bm}, {"ODD.BM", bm2}}) {
        SCOPED_TRACE(name);
        // The same palette is used both ways; with another one TEXIN would match the colours to
        // other entries.
        ASSERT_EQ(texin_test::run_in(dir, "texout", {name, "P.PAL", "MID.BMP"}).exit_code, 0);
        ASSERT_EQ(texin(dir, {"MID.BMP", "P.PAL", "BACK.BM"}).exit_code, 0);
        EXPECT_EQ(read("BACK.BM"), original);
    }
}

}  // namespace
