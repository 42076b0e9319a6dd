// Pictures written by independent BMP writers, read by TEXIN.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/texin/texin_run.hpp"

namespace {

using bmtest::Bytes;

// The source picture is 7 wide so that an 8-bit row needs one padding byte to reach a multiple of
// 4. A reader that ignored the padding would shift each later row.
constexpr int kW = 7, kH = 5, kColours = 26;

// The palette index shown at (x, row from the top) of the source picture.
int index_at(int x, int top) {
    // Gives 10 to 35, and all 26 values occur in the 7 x 5 picture. At x = 6, top = 4 the sum is
    // 18 + 20 = 38, 38 % 26 = 12, so the index is 22.
    return 10 + (x * 3 + top * 5) % kColours;
}

// Reads a little-endian value, so b must hold at least at + 4 bytes. The top byte is widened to
// unsigned first, since shifting it as an int could reach the sign bit.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Plain PPM text of the source picture in the palette's colours.
std::string source_ppm(const Bytes& pal) {
    std::ostringstream out;
    out << "P3\n" << kW << " " << kH << "\n255\n";
    for (int top = 0; top < kH; ++top)
        for (int x = 0; x < kW; ++x) {
            const int i = index_at(x, top);
            // PAL components run from 0 to 63, so times 4 they reach 252. The product is an int
            // and prints as a number, not as a character.
            out << pal[3 * i] * 4 << " " << pal[3 * i + 1] * 4 << " " << pal[3 * i + 2] * 4 << "\n";
        }
    return out.str();
}

// A Pillow script writing the source picture as a palette image of exactly
// the colours used: argv[1] output, then W*H indices and the 26 colours.
const char* kPillowScript =
    "import sys\n"
    "from PIL import Image\n"
    "v = [int(a) for a in sys.argv[2:]]\n"
    "w, h, n = v[0], v[1], v[2]\n"
    "pixels = v[3:3 + w * h]\n"
    "colours = v[3 + w * h:]\n"
    "im = Image.new('P', (w, h))\n"
    "im.putpalette(colours)\n"
    "im.putdata(pixels)\n"
    "im.save(sys.argv[1], 'BMP')\n";

// The same picture with its rows stored top row first (negative height).
Bytes top_down(const Bytes& bmp) {
    // Works on a copy, so rows are read from bmp while their mirrored places in out are
    // overwritten. The headers and the colour table stay as they were. Expects an 8-bit
    // uncompressed picture with a positive height.
    Bytes out = bmp;
    const std::uint32_t offset = get32(bmp, 10);
    const std::int32_t height = static_cast<std::int32_t>(get32(bmp, 22));
    const std::int32_t width = static_cast<std::int32_t>(get32(bmp, 18));
    // Rows are padded to a multiple of 4 bytes: width 7 gives (7 + 3) / 4 * 4 = 8.
    const std::size_t stride = static_cast<std::size_t>((width + 3) / 4 * 4);
    for (int r = 0; r < height; ++r)
        std::copy_n(bmp.begin() + offset + r * stride, stride,
                    out.begin() + offset + (height - 1 - r) * stride);
    Bytes neg;
    bmtest::put32(neg, -height);
    std::copy(neg.begin(), neg.end(), out.begin() + 22);
    return out;
}

TEST(TexinPictures, WrittenByOtherProgramsComeThroughWithTheRightPixels) {
    for (const char* tool : {"/usr/bin/convert", "/usr/bin/python3"})
        if (!test::fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
    test::TempDir dir;
    // TEXIN ends with an error when this file is absent, so it has to be there before the first
    // run.
    test::write_file(dir / "BRELK.INI", "[TEXOUT-RGB]\nR=1\n");
    const Bytes pal = texin_test::distinct_palette();
    test::write_bytes(dir / "T.PAL", pal);
    test::write_file(dir / "SRC.PPM", source_ppm(pal));
    const std::string src = (dir / "SRC.PPM").string();

    auto ok = [](const test::RunResult& r) { EXPECT_EQ(r.exit_code, 0) << r.out << r.err; };
    ok(test::run({"/usr/bin/convert", src, "-type", "Palette", "-compress", "none",
                  "BMP3:" + (dir / "IM3.BMP").string()}));
    ok(test::run({"/usr/bin/convert", src, "-type", "Palette", "-compress", "none",
                  "BMP:" + (dir / "IM4.BMP").string()}));
    std::vector<std::string> pillow = {"/usr/bin/python3",      "-c",
                                       kPillowScript,           (dir / "PIL.BMP").string(),
                                       std::to_string(kW),      std::to_string(kH),
                                       std::to_string(kColours)};
    // Pillow gets only the 26 colours from PAL entry 10 on, so its indices start at 0. Index 0 in
    // PIL.BMP means PAL entry 10, and TEXIN has to find the entry by colour instead of copying the
    // index.
    for (int top = 0; top < kH; ++top)
        for (int x = 0; x < kW; ++x) pillow.push_back(std::to_string(index_at(x, top) - 10));
    for (int i = 10; i < 10 + kColours; ++i)
        for (int k = 0; k < 3; ++k) pillow.push_back(std::to_string(pal[3 * i + k] * 4));
    ok(test::run(pillow));
    test::write_bytes(dir / "TD.BMP", top_down(test::read_bytes(dir / "IM3.BMP")));

    // ImageMagick reads the top-down file as the source picture.
    const auto back =
        test::run({"/usr/bin/convert", (dir / "TD.BMP").string(), "-compress", "none", "PPM:-"});
    // Compares by value, because the writers may break the lines of the text differently. The P3
    // mark is skipped, leaving width, height, the maximum and then the samples.
    const auto numbers = [](const std::string& s) {
        std::istringstream in(s);
        std::string magic;
        in >> magic;
        std::vector<int> v;
        for (int n; in >> n;) v.push_back(n);
        return v;
    };
    EXPECT_EQ(numbers(back.out), numbers(source_ppm(pal)));

    struct Case {
        const char* file;
        std::uint32_t info_size;
        std::uint32_t colours;  // biClrUsed
        bool top_down;
    };
    for (const Case& c : {Case{"IM3.BMP", 40, 256, false}, Case{"IM4.BMP", 124, 256, false},
                          Case{"PIL.BMP", 40, kColours, false}, Case{"TD.BMP", 40, 256, true}}) {
        SCOPED_TRACE(c.file);
        const Bytes bmp = test::read_bytes(dir / c.file);
        // 54 bytes are the file header of 14 and the smallest info header used here, 40, so the
        // fixed offsets read below lie inside the file.
        ASSERT_GT(bmp.size(), 54u);
        // The writer made the layout this case is about.
        EXPECT_EQ(get32(bmp, 14), c.info_size);
        EXPECT_EQ(bmp[28], 8);
        EXPECT_EQ(get32(bmp, 30), 0u);
        // A count of 0 in the header means the full 256 colours of an 8-bit picture.
        EXPECT_EQ(get32(bmp, 46) == 0 ? 256 : get32(bmp, 46), c.colours);
        EXPECT_EQ(static_cast<std::int32_t>(get32(bmp, 22)) < 0, c.top_down);

        const auto r = texin_test::texin(dir, {c.file, "T.PAL", "OUT.BM"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // The BM holds columns from left to right, each from the bottom up, while index_at counts
        // from the top. The first byte is index_at(0, 4) = 10 + 20 = 30, whatever index the writer
        // gave that colour.
        Bytes data;
        for (int x = 0; x < kW; ++x)
            for (int y = 0; y < kH; ++y) data.push_back(index_at(x, kH - 1 - y));
        EXPECT_EQ(test::read_bytes(dir / "OUT.BM"), bmtest::simple_bm(kW, kH, data));
    }
}

}  // namespace
