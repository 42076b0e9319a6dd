/*
 * Runs TEXOUT on textures made in memory and compares the pictures it writes, its messages and its
 * exit codes with values worked out beforehand. A fixture gives each test a directory with a
 * palette in it; the test adds the texture, runs the program, then reads back the output and lists
 * what was created. The tests go from the arguments through the layout of pixels and colours to
 * multiple and truncated textures, and end with sizes and names that are refused. For a refused
 * texture, an empty list matters as much as the message.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "tests/texout/texout_run.hpp"

namespace {

using bmtest::Bytes;
using texout_test::kBanner;
using texout_test::texout;

// pal is filled when the fixture is constructed, before SetUp writes it out, and tests reuse it to
// build the expected headers. A test has to write IN.BM itself.
class Texout : public testing::Test {
  protected:
    void SetUp() override { test::write_bytes(dir / "T.PAL", pal); }
    void write(const std::string& name, const Bytes& bytes) {
        test::write_bytes(dir / name, bytes);
    }
    Bytes read(const std::string& name) { return test::read_bytes(dir / name); }
    bool exists(const std::string& name) { return test::fs::exists(dir / name); }
    // The names in the directory besides the inputs.
    std::vector<std::string> outputs() {
        std::vector<std::string> names;
        for (const auto& e : test::fs::directory_iterator(dir.path())) {
            const auto n = e.path().filename().string();
            if (n != "T.PAL" && n != "IN.BM") names.push_back(n);
        }
        // Directory iteration has no fixed order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
    Bytes pal = texout_test::test_palette();
};

TEST_F(Texout, UsageUnlessThreeArguments) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"IN.BM", "T.PAL"}, {"IN.BM", "T.PAL", "OUT.BMP", "X"}}) {
        const auto r = texout(dir, args);
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_EQ(r.out.substr(0, kBanner.size()), kBanner);
        EXPECT_TRUE(r.out.ends_with("\nUsage is  TEXOUT bmfile.BM palfile.PAL bmpfile.BMP\n"))
            << r.out;
    }
}

TEST_F(Texout, MissingInputIsReportedAfterAKeyWait) {
    write("IN.BM", bmtest::simple_bm(2, 2, {1, 2, 3, 4}));
    struct Case {
        std::vector<std::string> args;
        std::string missing;
    };
    // With both files missing it is the texture that gets reported, so the order of the two checks
    // is part of what is tested.
    for (const Case& c : {Case{{"NONE.BM", "T.PAL", "OUT.BMP"}, "NONE.BM"},
                          Case{{"IN.BM", "NONE.PAL", "OUT.BMP"}, "NONE.PAL"},
                          Case{{"NONE.BM", "NONE.PAL", "OUT.BMP"}, "NONE.BM"}}) {
        SCOPED_TRACE(c.missing);
        auto r = texout(dir, c.args, "x");
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_TRUE(r.out.ends_with(c.missing + " doesn't exist! \nPress Any Key To Continue.\n"))
            << r.out;
        // Without a key the wait does not return.
        r = texout(dir, c.args, "");
        EXPECT_EQ(r.exit_code, 99);
        EXPECT_EQ(outputs(), std::vector<std::string>{});
    }
}

TEST_F(Texout, SimpleBmIsTransposedIntoBottomUpRows) {
    // 3 x 2: columns (1, 2), (3, 4), (5, 6), each bottom row first.
    write("IN.BM", bmtest::simple_bm(3, 2, {1, 2, 3, 4, 5, 6}));
    const auto r = texout(dir, {"IN.BM", "T.PAL", "OUT.BMP"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.starts_with(kBanner)) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nBM is UNCOMPRESSED SIMPLE\nWriting OUT.BMP \n")) << r.out;
    // A row of 3 is padded to 4 bytes, and two rows make the 8 bytes of pixel data. The bottom row
    // takes the first value of each column: 1, 3, 5 and a 0.
    Bytes expected = texout_test::bmp_headers(3, 2, 8, pal);
    bmtest::append(expected, {1, 3, 5, 0, 2, 4, 6, 0});
    EXPECT_EQ(read("OUT.BMP"), expected);
    EXPECT_EQ(expected.size(), 1086u);
}

TEST_F(Texout, SquareBmNeedsNoPadding) {
    write("IN.BM", bmtest::simple_bm(64, 64, bmtest::ramp(4096, 0, 7), 0x36, 6));
    ASSERT_EQ(texout(dir, {"IN.BM", "T.PAL", "OUT.BMP"}).exit_code, 0);
    const Bytes out = read("OUT.BMP");
    ASSERT_EQ(out.size(), 1078u + 4096u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 1078), texout_test::bmp_headers(64, 64, 4096, pal));
    // Output row r, column x comes from source position x * 64 + r, and the ramp wraps at a byte:
    // x = 1, r = 0 gives 448 - 256 = 192.
    for (int r = 0; r < 64; ++r)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(out[1078 + r * 64 + x], static_cast<std::uint8_t>(7 * (x * 64 + r)))
                << x << "," << r;
}

TEST_F(Texout, ColourTableFromThePalette) {
    write("IN.BM", bmtest::simple_bm(2, 1, {0, 1}));
    Bytes full(768, 0);
    full[0] = 63;  // entry 0: (63, 32, 0)
    full[1] = 32;
    full[300] = 70;  // entry 100: red above 63
    // Bytes past 768 are to be ignored. Had the tail of 50s reached an entry, it would read 200
    // where the test expects 0.
    Bytes long_pal = full;
    long_pal.resize(1000, 50);
    struct Case {
        const char* what;
        Bytes pal;
        int index;
        Bytes entry;  // (blue, green, red, 0)
    };
    // Components are multiplied by 4 and kept to 8 bits: 63 gives 252, while 70 gives 280 - 256 =
    // 24. Entries are stored blue first, so the file 10, 20, 30 becomes 120, 80, 40.
    for (const Case& c : {Case{"63 becomes 252", full, 0, {0, 128, 252, 0}},
                          Case{"70 becomes 24", full, 100, {0, 0, 24, 0}},
                          Case{"1000 bytes: the last entry", long_pal, 255, {0, 0, 0, 0}},
                          Case{"short file", {10, 20, 30}, 0, {120, 80, 40, 0}},
                          Case{"short file: the rest black", {10, 20, 30}, 1, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.what);
        test::write_bytes(dir / "P.PAL", c.pal);
        ASSERT_EQ(texout(dir, {"IN.BM", "P.PAL", "OUT.BMP"}).exit_code, 0);
        const Bytes out = read("OUT.BMP");
        ASSERT_EQ(out.size(), 1078u + 4u);
        // The table starts after 14 + 40 header bytes; entry 255 ends at 1078, where the pixels
        // begin.
        const auto at = out.begin() + 54 + 4 * c.index;
        EXPECT_EQ(Bytes(at, at + 4), c.entry);
    }
}

TEST_F(Texout, CompressedBmIsRefused) {
    // The second header has width 1, the mark of a multiple BM, and is still refused as
    // compressed.
    for (const auto& h : {bmtest::Header{64, 64, 64, 64, 0, 0, 1, 100},
                          bmtest::Header{1, 64, 0, 3, 0, 0, 2, 100}}) {
        SCOPED_TRACE(h.compression);
        Bytes bm = bmtest::bm_header(h);
        bm.resize(bm.size() + 200, 0x81);
        write("IN.BM", bm);
        const auto r = texout(dir, {"IN.BM", "T.PAL", "OUT.BMP"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(r.out.ends_with("\nBM is COMPRESSED nothing done SORRY\n")) << r.out;
        EXPECT_EQ(outputs(), std::vector<std::string>{});
    }
}

TEST_F(Texout, EachCellOfAMultipleBmGetsItsNumberedPicture) {
    // The table's length depends on the animation byte: 9 for 0, otherwise 4 a cell plus 1, so 13
    // for three cells.
    struct Case {
        std::uint8_t animation;
        long table;
    };
    for (const Case c : {Case{0, 9}, Case{10, 13}}) {
        SCOPED_TRACE(int(c.animation));
        write("IN.BM",
              bmtest::multiple_bm(64, 3, c.animation, c.table,
                                  {bmtest::cell(3, 2, {1, 2, 3, 4, 5, 6}), bmtest::cell(1, 1, {9}),
                                   bmtest::cell(4, 1, {7, 8, 9, 10})}));
        const auto r = texout(dir, {"IN.BM", "T.PAL", "WALL.BMP"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_TRUE(
            r.out.ends_with("\nBM is UNCOMPRESSED MULTIPLE\nWriting WALL.B01 \n"
                            "Writing WALL.B02 \nWriting WALL.B03 \n"))
            << r.out;
        // The last two characters of the output name give way to the cell number, so WALL.BMP
        // becomes WALL.B01.
        EXPECT_EQ(outputs(), (std::vector<std::string>{"WALL.B01", "WALL.B02", "WALL.B03"}));
        Bytes b01 = texout_test::bmp_headers(3, 2, 8, pal);
        bmtest::append(b01, {1, 3, 5, 0, 2, 4, 6, 0});
        // Each cell is padded by its own width: 1 pixel needs three zeros, 4 pixels need none.
        Bytes b02 = texout_test::bmp_headers(1, 1, 4, pal);
        bmtest::append(b02, {9, 0, 0, 0});
        Bytes b03 = texout_test::bmp_headers(4, 1, 4, pal);
        bmtest::append(b03, {7, 8, 9, 10});
        EXPECT_EQ(read("WALL.B01"), b01);
        EXPECT_EQ(read("WALL.B02"), b02);
        EXPECT_EQ(read("WALL.B03"), b03);
        // The second case writes the same names, and files left over could hide that it wrote
        // nothing.
        for (const auto& n : outputs()) test::fs::remove(dir / n);
    }
}

TEST_F(Texout, WidthOneMakesAMultipleBmEvenAtHeightOne) {
    write("IN.BM",
          bmtest::multiple_bm(1, 2, 0, 9, {bmtest::cell(1, 1, {5}), bmtest::cell(2, 1, {6, 7})}));
    auto r = texout(dir, {"IN.BM", "T.PAL", "X.BMP"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"X.B01", "X.B02"}));

    // No cells: nothing is written.
    for (const auto& n : outputs()) test::fs::remove(dir / n);
    // The count in the header decides, not the data: a complete cell follows and is still not
    // written.
    write("IN.BM", bmtest::multiple_bm(40, 0, 0, 9, {bmtest::cell(2, 1, {6, 7})}));
    r = texout(dir, {"IN.BM", "T.PAL", "X.BMP"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.ends_with("\nBM is UNCOMPRESSED MULTIPLE\n")) << r.out;
    EXPECT_EQ(outputs(), std::vector<std::string>{});
}

TEST_F(Texout, ShortBmSuppliesZeros) {
    // The header promises 2 x 2 pixels and one byte follows. It lands at the bottom left; the
    // other three pixels are zeros, and so are the two padding bytes of each row.
    Bytes bm = bmtest::simple_bm(2, 2, {});
    bm.push_back(8);
    write("IN.BM", bm);
    ASSERT_EQ(texout(dir, {"IN.BM", "T.PAL", "OUT.BMP"}).exit_code, 0);
    const Bytes out = read("OUT.BMP");
    ASSERT_EQ(out.size(), 1078u + 8u);
    EXPECT_EQ(Bytes(out.begin() + 1078, out.end()), (Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Texout, TruncatedMultipleBmKeepsWhatThePreviousCellLeft) {
    // Cell 2 is cut after its first pixel, cell 3 is missing: the rest of cell
    // 2 is what cell 1 left in the buffer, and cell 3 repeats cell 2.
    write("IN.BM", bmtest::multiple_bm(
                       40, 3, 0, 9, {bmtest::cell(2, 2, {1, 2, 3, 4}), bmtest::cell(2, 2, {9})}));
    ASSERT_EQ(texout(dir, {"IN.BM", "T.PAL", "W.BMP"}).exit_code, 0);
    Bytes first = texout_test::bmp_headers(2, 2, 8, pal);
    bmtest::append(first, {1, 3, 0, 0, 2, 4, 0, 0});
    // The buffer holds 1, 2, 3, 4 after cell 1, and the single 9 overwrites the first of them.
    // Taken as columns, 9, 2, 3, 4 gives the rows 9, 3 and 2, 4.
    Bytes cut = texout_test::bmp_headers(2, 2, 8, pal);
    bmtest::append(cut, {9, 3, 0, 0, 2, 4, 0, 0});
    EXPECT_EQ(read("W.B01"), first);
    EXPECT_EQ(read("W.B02"), cut);
    // Cell 3 has no header in the file either, so the 2 x 2 size is carried over too.
    EXPECT_EQ(read("W.B03"), cut);
}

TEST_F(Texout, LargestImageIsWrittenInPieces) {
    // 400 x 350 = 140000 bytes: read and written in pieces of 60000.
    write("IN.BM", bmtest::simple_bm(400, 350, bmtest::ramp(140000, 0, 3)));
    ASSERT_EQ(texout(dir, {"IN.BM", "T.PAL", "OUT.BMP"}).exit_code, 0);
    const Bytes out = read("OUT.BMP");
    ASSERT_EQ(out.size(), 1078u + 140000u);
    // These rows begin at pixel offsets 0, 68400 and 139600, which puts one in each 60000 byte
    // piece.
    for (int r : {0, 171, 349})
        for (int x : {0, 150, 399})
            EXPECT_EQ(out[1078 + r * 400 + x], static_cast<std::uint8_t>(3 * (x * 350 + r)));
}

TEST_F(Texout, BmsThatDoNotFitAreRefusedWithNothingWritten) {
    const Bytes fine_cell = bmtest::cell(2, 2, {1, 2, 3, 4});
    Bytes hundred = bmtest::multiple_bm(40, 100, 0, 9, {});
    for (int k = 0; k < 100; ++k) bmtest::append(hundred, fine_cell);
    struct Case {
        const char* what;
        Bytes bm;
        std::string out_name;
        std::string message;
    };
    // Several limits are tried just past their edge. 350 x 400 is exactly 140000 pixels, but rows
    // padded to 352 need 140800; 256 x 256 is 65536, one above 65535. Numbering replaces two
    // characters of the output name, and X has one.
    const std::vector<Case> cases = {
        {"beyond 140000 pixels", bmtest::simple_bm(401, 350, {}), "OUT.BMP",
         "IN.BM is 401 x 350, larger than the 140000 bytes buffers, nothing done\n"},
        {"padded rows beyond 140000", bmtest::simple_bm(350, 400, {}), "OUT.BMP",
         "IN.BM is 350 x 400, larger than the 140000 bytes buffers, nothing done\n"},
        {"negative width", bmtest::simple_bm(-5, 4, {}), "OUT.BMP",
         "IN.BM has a negative size (-5 x 4), nothing done\n"},
        {"negative height", bmtest::simple_bm(5, -4, {}), "OUT.BMP",
         "IN.BM has a negative size (5 x -4), nothing done\n"},
        {"second cell beyond 65535 pixels",
         bmtest::multiple_bm(40, 2, 0, 9, {fine_cell, bmtest::cell(256, 256, {})}), "OUT.BMP",
         "Cell 2 of IN.BM is 256 x 256, more than 65535 pixels, nothing done\n"},
        {"negative cell", bmtest::multiple_bm(40, 2, 0, 9, {fine_cell, bmtest::cell(-1, 2, {})}),
         "OUT.BMP", "Cell 2 of IN.BM has a negative size (-1 x 2), nothing done\n"},
        {"more than 99 cells", hundred, "OUT.BMP",
         "IN.BM has 100 cells, more than the 99 that can be numbered, nothing done\n"},
        {"output name too short for numbers", bmtest::multiple_bm(40, 1, 0, 9, {fine_cell}), "X",
         "Output name X is too short to number the cells, nothing done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("IN.BM", c.bm);
        const auto r = texout(dir, {"IN.BM", "T.PAL", c.out_name});
        EXPECT_EQ(r.exit_code, 40);
        EXPECT_TRUE(r.out.ends_with(c.message)) << r.out;
        // Cell 1 is valid in the cases where cell 2 is not, so all cells have to be examined
        // before the first picture is written.
        EXPECT_EQ(outputs(), std::vector<std::string>{});
    }
}

TEST_F(Texout, PictureThatCannotBeWrittenIsReported) {
    struct Case {
        Bytes bm;
        std::string name;
        std::string tail;
    };
    // The directory nodir is not there. The text ends with the first cell's failure, so the second
    // cell is not attempted.
    for (const Case& c :
         {Case{bmtest::simple_bm(2, 1, {1, 2}), "nodir/OUT.BMP",
               "Writing nodir/OUT.BMP \nCannot write nodir/OUT.BMP\n"},
          Case{bmtest::multiple_bm(40, 2, 0, 9, {bmtest::cell(1, 1, {1}), bmtest::cell(1, 1, {2})}),
               "nodir/W.BMP", "Writing nodir/W.B01 \nCannot write nodir/W.B01\n"}}) {
        write("IN.BM", c.bm);
        const auto r = texout(dir, {"IN.BM", "T.PAL", c.name});
        EXPECT_EQ(r.exit_code, 30);
        EXPECT_TRUE(r.out.ends_with(c.tail)) << r.out;
    }
}

TEST_F(Texout, NamesLongerThanSeventyNineCharactersAreRefusedNotCut) {
    write("IN.BM", bmtest::simple_bm(2, 1, {1, 2}));
    // 79 characters is the longest name accepted, and the file created must carry it whole.
    const std::string fits(79, 'a');
    ASSERT_EQ(texout(dir, {"IN.BM", "T.PAL", fits}).exit_code, 0);
    EXPECT_EQ(outputs(), std::vector<std::string>{fits});
    test::fs::remove(dir / fits);

    // The texture's name and a "p": cut to 79, the output would be the texture.
    const std::string texture = std::string(76, 'w') + ".BM";
    // At 76 + 3 = 79 characters this name is still within the limit by itself; the "p" or "x"
    // added below makes 80.
    write(texture, bmtest::simple_bm(2, 1, {1, 2}));
    const Bytes before = read(texture);
    for (const auto& args :
         std::vector<std::vector<std::string>>{{texture, "T.PAL", texture + "p"},
                                               {"IN.BM", "T.PAL", std::string(90, 'a')},
                                               {texture + "x", "T.PAL", "OUT.BMP"},
                                               {"IN.BM", std::string(80, 'p'), "OUT.BMP"}}) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        const auto r = texout(dir, args);
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_NE(r.out.find(" is longer than 79 characters, nothing done\n"), std::string::npos)
            << r.out;
    }
    EXPECT_EQ(read(texture), before);
    EXPECT_EQ(outputs(), std::vector<std::string>{texture});
}

}  // namespace
