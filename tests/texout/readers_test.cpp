// Pictures written by TEXOUT, read back by independent BMP readers.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/texout/texout_run.hpp"

namespace {

using bmtest::Bytes;

// The common form both parsers produce, so that one set of comparisons serves both readers.
struct Picture {
    int width = 0, height = 0;
    std::vector<int> rgb;  // top row first, three values a pixel
};

// Plain PPM (P3) as ImageMagick writes it.
Picture parse_ppm(const std::string& text) {
    std::istringstream in(text);
    std::string magic;
    int maxval = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maxval;
    EXPECT_EQ(magic, "P3");
    EXPECT_EQ(maxval, 255);
    // Reading stops at the end of the text or at the first thing that is not a number; the test's
    // size check then notices missing values.
    for (int v; in >> v;) p.rgb.push_back(v);
    return p;
}

// "W H" then one value a line, as the Pillow script below prints.
Picture parse_values(const std::string& text) {
    std::istringstream in(text);
    Picture p;
    in >> p.width >> p.height;
    for (int v; in >> v;) p.rgb.push_back(v);
    return p;
}

// convert('RGB') looks the pixels up in the BMP's own colour table, so the printed values can be
// compared with the palette.
const char* kPillowScript =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1]).convert('RGB')\n"
    "print(im.size[0], im.size[1])\n"
    "for r, g, b in im.getdata(): print(r, g, b)\n";

TEST(TexoutPictures, IndependentReadersSeeTheBmColours) {
    test::TempDir dir;
    // 7 x 5: rows padded by one byte; pixel values spread over the palette.
    const int w = 7, h = 5;
    const Bytes data = bmtest::ramp(w * h, 3, 37);
    const Bytes pal = texout_test::test_palette();
    test::write_bytes(dir / "IN.BM", bmtest::simple_bm(w, h, data));
    test::write_bytes(dir / "T.PAL", pal);
    ASSERT_EQ(texout_test::texout(dir, {"IN.BM", "T.PAL", "OUT.BMP"}).exit_code, 0);
    const std::string bmp = (dir / "OUT.BMP").string();

    struct Case {
        const char* reader;
        std::vector<std::string> argv;
        Picture (*parse)(const std::string&);
    };
    const std::vector<Case> cases = {
        {"ImageMagick", {"/usr/bin/convert", bmp, "-compress", "none", "PPM:-"}, parse_ppm},
        {"Pillow", {"/usr/bin/python3", "-c", kPillowScript, bmp}, parse_values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        if (!test::fs::exists(c.argv[0])) GTEST_SKIP() << c.argv[0] << " is not installed";
        const auto r = test::run(c.argv);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Picture p = c.parse(r.out);
        ASSERT_EQ(p.width, w);
        ASSERT_EQ(p.height, h);
        // The size has to be right before the loops below index into rgb.
        ASSERT_EQ(p.rgb.size(), static_cast<std::size_t>(3 * w * h));
        for (int top = 0; top < h; ++top) {
            for (int x = 0; x < w; ++x) {
                // The BM data goes column by column from the bottom row up. The top left pixel of
                // the 7 x 5 picture is data[4], and its right neighbour is data[9].
                const int index = data[x * h + (h - 1 - top)];
                const int* got = &p.rgb[3 * (top * w + x)];
                // Components are just multiplied by 4, so 63 comes back as 252, not 255. The test
                // palette stays within 63, so no product exceeds a byte.
                EXPECT_EQ(got[0], pal[3 * index] * 4) << x << "," << top;
                EXPECT_EQ(got[1], pal[3 * index + 1] * 4) << x << "," << top;
                EXPECT_EQ(got[2], pal[3 * index + 2] * 4) << x << "," << top;
            }
        }
    }
}

}  // namespace
