// TEXOUT writing PNG pictures, read by Pillow and ImageMagick and by TEXIN.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/png.hpp"
#include "tests/texin/texin_run.hpp"

namespace {

using bmtest::Bytes;

const char* const kPython = "/usr/bin/python3";
const char* const kConvert = "/usr/bin/convert";

// Pillow's reading of a PNG: mode, width, height, whether it has a
// transparency, then the 768 palette bytes, then the indices, then the
// colours as RGB, all as numbers on one line each.
const char* const kPillowScript =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "im.load()\n"
    "print(im.mode, im.size[0], im.size[1], int('transparency' in im.info))\n"
    "print(*(im.getpalette() or []))\n"
    "print(*im.getdata())\n"
    "print(*im.convert('RGB').tobytes())\n";

// Turns each line into a list of numbers, with -1 for a word that doesn't start with a digit, such
// as the mode. An empty line gives an empty list, so a picture without a palette still yields four
// lines and the later ones keep their places.
std::vector<std::vector<long>> number_lines(const std::string& text) {
    std::vector<std::vector<long>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<long> v;
        for (std::string w; words >> w;) v.push_back(std::isdigit(w[0]) ? std::stol(w) : -1);
        out.push_back(v);
    }
    return out;
}

// Holds the directory, the palette and the check shared by the tests that expect a PNG. SetUp uses
// a fatal assertion for the two readers, so a test body does not run when one of them is absent.
class TexoutPng : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(test::fs::exists(kPython) && test::fs::exists(kConvert))
            << "python3-pil and imagemagick are installed by ./run";
        test::write_file(dir / "BRELK.INI", "[OTHER]\nX=1\n");
        test::write_bytes(dir / "P.PAL", pal);
    }

    // Checks the PNG against the W x H BM pixels (column order, bottom row
    // first) as Pillow and ImageMagick read it.
    void expect_picture(const std::string& name, int w, int h, const Bytes& pixels) {
        // An ASSERT in this helper leaves only the helper, and the calling test goes on. The trace
        // adds the picture's name to each failure.
        SCOPED_TRACE(name);
        const Bytes png = test::read_bytes(dir / name);
        // The signature takes 8 bytes and the IHDR chunk 25, together 33. Bytes 24 and 25, read
        // below, lie inside that chunk.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
                  (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        EXPECT_EQ(png[24], 8);  // bit depth
        EXPECT_EQ(png[25], 3);  // palette colour type
        std::vector<std::string> types;
        for (const auto& chunk : test::png_chunks(png)) types.push_back(chunk.type);
        EXPECT_EQ(std::count(types.begin(), types.end(), "tRNS"), 0);
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.back(), "IEND");

        const auto r = test::run({kPython, "-c", kPillowScript, (dir / name).string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const auto v = number_lines(r.out);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], (std::vector<long>{-1, w, h, 0}));  // mode P, no transparency
        std::vector<long> palette, indices, rgb;
        // Pillow reports the palette as 8-bit components, so a PAL value of 63 is expected as 252.
        for (int i = 0; i < 768; ++i) palette.push_back(static_cast<std::uint8_t>(pal[i] * 4));
        for (int top = 0; top < h; ++top)
            for (int x = 0; x < w; ++x) {
                // Pillow lists rows from the top, while the BM has columns from the bottom. With h
                // = 20, the pixel at x = 1 in the top row is at 1 * 20 + 19 = 39.
                const std::uint8_t p = pixels[static_cast<std::size_t>(x * h + (h - 1 - top))];
                indices.push_back(p);
                for (int k = 0; k < 3; ++k) rgb.push_back(palette[3 * p + k]);
            }
        EXPECT_EQ(v[1], palette);
        EXPECT_EQ(v[2], indices);
        EXPECT_EQ(v[3], rgb);

        // Raw output with three bytes a pixel and no header, so it can be compared directly with
        // the RGB line from Pillow.
        const auto m = test::run({kConvert, (dir / name).string(), "-depth", "8", "RGB:-"});
        ASSERT_EQ(m.exit_code, 0) << m.err;
        std::vector<long> magick;
        // Taken as unsigned char, since a plain char above 127 could turn negative and never equal
        // Pillow's numbers.
        for (unsigned char c : m.out) magick.push_back(c);
        EXPECT_EQ(magick, v[3]);
    }

    test::TempDir dir;
    // Components 0 to 63 (63 becomes 252) and repeated colours.
    Bytes pal = bmtest::palette([](int i) {
        return std::tuple{i % 64, 63 - i % 64, (i / 4) % 64};
    });
};

TEST_F(TexoutPng, SimpleBmBecomesAPaletteAndComesBackByteForByte) {
    struct Case {
        long w, h;
        int flags, log2;
        const char* name;
    };
    // The ending selects PNG in any mix of case. The heights cover no power of two (20), a power
    // of two (16) and 1, whose header fields are 0 like those of 20.
    for (const Case& c :
         {Case{13, 20, 0, 0, "A.png"}, Case{16, 16, 0x36, 4, "B.PNG"}, Case{3, 1, 0, 0, "c.Png"}}) {
        SCOPED_TRACE(c.name);
        // The start depends on the width: 255 - 13 = 242 for the first picture, so the three cases
        // don't share the same pixels.
        const Bytes data = bmtest::ramp(c.w * c.h, 255 - static_cast<int>(c.w), 7);
        test::write_bytes(dir / "IN.BM", bmtest::simple_bm(c.w, c.h, data, c.flags, c.log2));
        const auto r = texin_test::run_in(dir, "texout", {"IN.BM", "P.PAL", c.name});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(
            r.out.ends_with(std::string("BM is UNCOMPRESSED SIMPLE\nWriting ") + c.name + " \n"))
            << r.out;
        expect_picture(c.name, static_cast<int>(c.w), static_cast<int>(c.h), data);
        ASSERT_EQ(texin_test::texin(dir, {c.name, "P.PAL", "BACK.BM"}).exit_code, 0);
        // Compares the whole file, so TEXIN must also rebuild the flags and log2 of the header
        // from the height alone.
        EXPECT_EQ(test::read_bytes(dir / "BACK.BM"), test::read_bytes(dir / "IN.BM"));
    }
}

TEST_F(TexoutPng, EachCellBecomesItsOwnPictureAndASimpleBmAgain) {
    // Cells of different sizes and start values, so a swapped cell or a size taken from its
    // neighbour shows up.
    const Bytes a = bmtest::ramp(3 * 5, 10, 3), b = bmtest::ramp(8 * 2, 200, 5),
                c = bmtest::ramp(1 * 4, 77, 1);
    test::write_bytes(
        dir / "M.BM",
        bmtest::multiple_bm(4, 3, 0, 9,
                            {bmtest::cell(3, 5, a), bmtest::cell(8, 2, b), bmtest::cell(1, 4, c)}));
    const auto r = texin_test::run_in(dir, "texout", {"M.BM", "P.PAL", "WALL.png"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(
        r.out.ends_with("BM is UNCOMPRESSED MULTIPLE\nWriting WALL-01.png \n"
                        "Writing WALL-02.png \nWriting WALL-03.png \n"))
        << r.out;
    // The given name only serves as the pattern for the numbered ones. No picture is written under
    // it, nor under a numbered ending such as .p01.
    EXPECT_FALSE(test::fs::exists(dir / "WALL.png"));
    EXPECT_FALSE(test::fs::exists(dir / "WALL.p01"));
    struct Cell {
        const char* name;
        long w, h;
        Bytes pixels;
        int flags, log2;
    };
    // Each cell returns as a simple BM with header fields from its own height: 5 gives zeros, 2
    // gives 0x36 and 1, 4 gives 0x36 and 2.
    for (const Cell& cell :
         {Cell{"WALL-01.png", 3, 5, a, 0, 0}, Cell{"WALL-02.png", 8, 2, b, 0x36, 1},
          Cell{"WALL-03.png", 1, 4, c, 0x36, 2}}) {
        expect_picture(cell.name, static_cast<int>(cell.w), static_cast<int>(cell.h), cell.pixels);
        ASSERT_EQ(texin_test::texin(dir, {cell.name, "P.PAL", "CELL.BM"}).exit_code, 0);
        EXPECT_EQ(test::read_bytes(dir / "CELL.BM"),
                  bmtest::simple_bm(cell.w, cell.h, cell.pixels, cell.flags, cell.log2));
    }
}

TEST_F(TexoutPng, APictureWithoutPixelsIsNoPng) {
    // Width 0 with height 5, so the BM has a header and no pixel data.
    test::write_bytes(dir / "IN.BM", bmtest::simple_bm(0, 5, {}));
    const auto r = texin_test::run_in(dir, "texout", {"IN.BM", "P.PAL", "OUT.png"});
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_TRUE(r.out.ends_with("\nCannot write OUT.png (a PNG picture holds at least 1 x 1)\n"))
        << r.out;
    // The refusal must leave no empty or partial file behind.
    EXPECT_FALSE(test::fs::exists(dir / "OUT.png"));
}

}  // namespace
