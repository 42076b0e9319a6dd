// TEXIN over every BMP and PNG layout: pictures of Pillow and ImageMagick
// against an independent decoding, and damaged or lying files refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "picture/picture.hpp"
#include "tests/support/png.hpp"
#include "tests/texin/texin_run.hpp"

namespace {

using bmtest::Bytes;

const char* const kPython = "/usr/bin/python3";
const char* const kConvert = "/usr/bin/convert";

// Entries i, i + 64, i + 128 and i + 192 are the same colour, so the tie
// rules decide between them.
Bytes tied_palette() {
    // Adding 64 to i adds a multiple of 64 to each product, which the remainder drops. Entries 1
    // and 65 are both (7, 13, 29), for example. The components stay within 0 to 63, the 6-bit
    // range of the palette.
    return bmtest::palette([](int i) {
        return std::tuple{(i * 7) % 64, (i * 13) % 64, (i * 29) % 64};
    });
}

// Splits the script's output into picture names, one to a line. Empty lines are skipped, since an
// empty name would be taken for a picture.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

TEST(TexinFormats, EveryLayoutGivesTheNearestColoursOfAnIndependentDecoding) {
    ASSERT_TRUE(test::fs::exists(kPython) && test::fs::exists(kConvert))
        << "python3-pil and imagemagick are installed by ./run";
    test::TempDir dir;
    // The weights must equal the 2, 3, 1 given to the script below. If they differ, the two sides
    // measure distance differently and disagree on the nearest entry.
    test::write_file(dir / "BRELK.INI", "[TEXOUT-RGB]\nR=2\nG=3\nB=1\n");
    test::write_bytes(dir / "T.PAL", tied_palette());
    const auto made =
        test::run({kPython, (test::fs::path(BRELK_SOURCE_DIR) / "tests/texin/pictures.py").string(),
                   dir.path().string(), (dir / "T.PAL").string(), "2", "3", "1"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::vector<std::string> names = lines(made.out);
    // With no names the loop below would pass without having tested a picture.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes expected = test::read_bytes(dir / (name + ".expect"));
        // The previous picture's result is removed first, so a run that writes nothing cannot pass
        // on an old file.
        test::fs::remove(dir / "OUT.BM");
        const auto r = texin_test::texin(dir, {name, "T.PAL", "OUT.BM"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // Every picture of the script is 29 x 19.
        EXPECT_EQ(test::read_bytes(dir / "OUT.BM"), bmtest::simple_bm(29, 19, expected));
    }
}

// Large true-colour PNGs, of Pillow, whose rows TEXIN matches while and
// after it inflates them: every pixel to the first nearest entry under the
// weights, alpha below half to 0, each column of the BM bottom row first.
TEST(TexinFormats, LargeTrueColourPngsGiveTheNearestEntryOfEveryPixel) {
    ASSERT_TRUE(test::fs::exists(kPython)) << "python3-pil is installed by ./run";
    test::TempDir dir;
    const Bytes pal = tied_palette();
    test::write_bytes(dir / "T.PAL", pal);
    // These repeat the R, G and B of the BRELK.INI written below and have to change together with
    // it.
    const long long weights[3] = {2, 3, 1};
    test::write_file(dir / "BRELK.INI", "[TEXOUT-RGB]\nR=2\nG=3\nB=1\n");
    // The nearest entry of a colour of 6-bit components, the lowest index
    // at a tie, found by trying every entry.
    auto nearest = [&](int r, int g, int b) {
        // -1 means that no entry has been measured yet; real distances are 0 or more.
        long long best = -1;
        int found = 0;
        for (int j = 0; j < 256; ++j) {
            const int c[3] = {r, g, b};
            long long d = 0;
            for (int k = 0; k < 3; ++k)
                d += weights[k] * (c[k] - pal[3 * j + k]) * (c[k] - pal[3 * j + k]);
            // The strict comparison keeps the first of equal entries. The colour (7, 13, 29) is at
            // distance 0 from entries 1, 65, 129 and 193, and the result is 1.
            if (best < 0 || d < best) best = d, found = j;
        }
        return static_cast<std::uint8_t>(found);
    };
    struct Case {
        const char* mode;
        int width, height;
    };
    // Past 65536 pixels, heights that are no multiple of 16 or 32.
    for (const Case& c : {Case{"RGB", 320, 241}, Case{"RGBA", 257, 300}}) {
        SCOPED_TRACE(c.mode);
        const int bytes = std::string(c.mode) == "RGB" ? 3 : 4;
        // The product is formed as std::size_t because the cast applies to its first factor. The
        // 320 x 241 RGB picture takes 231360 bytes, the 257 x 300 RGBA one 308400.
        Bytes raw(static_cast<std::size_t>(c.width) * c.height * bytes);
        // A fixed seed gives the same pixels on each run, so a failure can be repeated.
        std::uint32_t seed = 12345;
        for (auto& v : raw) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 23 are used because the low bits of such a generator repeat after short
            // periods.
            v = static_cast<std::uint8_t>(seed >> 16);
        }
        test::write_bytes(dir / "RAW", raw);
        // The raw pixels go to Python through a file, and the mode, the size and both paths as
        // arguments, so the script text is the same for both cases.
        const auto made =
            test::run({kPython, "-c",
                       "import sys\nfrom PIL import Image\n"
                       "Image.frombytes(sys.argv[1], (int(sys.argv[2]), int(sys.argv[3])),"
                       " open(sys.argv[4], 'rb').read()).save(sys.argv[5])\n",
                       c.mode, std::to_string(c.width), std::to_string(c.height),
                       (dir / "RAW").string(), (dir / "BIG.PNG").string()});
        ASSERT_EQ(made.exit_code, 0) << made.err;
        Bytes expected;
        for (int x = 0; x < c.width; ++x)
            for (int y = c.height - 1; y >= 0; --y) {
                const std::uint8_t* p = &raw[(static_cast<std::size_t>(y) * c.width + x) * bytes];
                // Dividing by 4 turns 8-bit components into the palette's 6 bits: 255 becomes 63.
                // An alpha of 127 gives index 0 whatever the colour, and 128 is matched like an
                // opaque pixel.
                expected.push_back(
                    bytes == 4 && p[3] < 128 ? 0 : nearest(p[0] / 4, p[1] / 4, p[2] / 4));
            }
        test::fs::remove(dir / "OUT.BM");
        const auto r = texin_test::texin(dir, {"BIG.PNG", "T.PAL", "OUT.BM"});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(test::read_bytes(dir / "OUT.BM"), bmtest::simple_bm(c.width, c.height, expected));
    }
}

// ---- Damaged and lying files -----------------------------------------------

void put32_at(Bytes& b, std::size_t at, long long v) {
    // Overwrites four bytes that must already exist, lowest byte first. A negative value is stored
    // in two's complement: -5 becomes FB FF FF FF, as the negative widths and heights below need.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

void put16_at(Bytes& b, std::size_t at, long v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A BMP laid out by hand: the file header, an info header of info_size
// bytes (the fields of the 40-byte one where it has room), `after` (bit
// fields after the header), `entries` grey table entries, the pixel bytes.
Bytes bmp_of(long info_size, long w, long h, int bits, long method, const Bytes& after, int entries,
             const Bytes& pixels) {
    // The pixels follow both headers, the bit fields and the table. For 256 entries and no bit
    // fields this is 14 + 40 + 1024 = 1078.
    const long offset = 14 + info_size + static_cast<long>(after.size()) + 4L * entries;
    Bytes b = {'B', 'M'};
    bmtest::put32(b, offset + static_cast<long>(pixels.size()));
    bmtest::put32(b, 0);
    bmtest::put32(b, offset);
    bmtest::put32(b, info_size);
    // The header is first given room for at least 40 bytes, so the fixed offsets written below lie
    // inside the vector even when info_size is smaller. The resize after them cuts it back to
    // info_size.
    b.resize(14 + static_cast<std::size_t>(std::max(info_size, 40L)), 0);
    put32_at(b, 18, w);
    put32_at(b, 22, h);
    put16_at(b, 26, 1);
    put16_at(b, 28, bits);
    put32_at(b, 30, method);
    // The number of colours used. It is written to match the entries appended below; cases that
    // need a lying count overwrite it afterwards.
    put32_at(b, 46, entries);
    b.resize(14 + static_cast<std::size_t>(info_size));
    bmtest::append(b, after);
    for (int i = 0; i < entries; ++i) {
        const auto grey = static_cast<std::uint8_t>(i);
        bmtest::append(b, {grey, grey, grey, 0});
    }
    bmtest::append(b, pixels);
    return b;
}

// The CRC of a PNG chunk over its type and data.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied for set bits without a branch. This is the bit-reversed form of the CRC, which
        // shifts right.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

Bytes masks(std::initializer_list<long long> values) {
    Bytes b;
    for (long long v : values) bmtest::put32(b, v);
    return b;
}

TEST(TexinFormats, DamagedAndLyingFilesAreRefusedWithNothingWritten) {
    test::TempDir dir;
    // The file has no [TEXOUT-RGB] section, so this test sets no weights of its own. It checks
    // messages and exit codes, not colours.
    test::write_file(dir / "BRELK.INI", "[OTHER]\nX=1\n");
    test::write_bytes(dir / "T.PAL", tied_palette());

    // Sound pictures the damage starts from: 5 x 4 at 24 bits (rows of 15
    // bytes and 1 of padding), 8 bits with 256 entries, and a PNG.
    const Bytes rgb24 = bmp_of(40, 5, 4, 24, 0, {}, 0, Bytes(4 * 16, 0x40));
    const Bytes pal8 = bmp_of(40, 4, 2, 8, 0, {}, 256, Bytes(8, 3));
    std::vector<std::uint8_t> rgb(768, 9), rows(6 * 5, 2);
    // The span has a fixed length of 768, so the vector behind it must hold exactly that many
    // bytes. The picture has 6 x 5 = 30 pixels, one index each.
    const Bytes png = picture::encode_png(6, 5, rows, std::span<const std::uint8_t, 768>(rgb));
    ASSERT_FALSE(png.empty());
    // The first IDAT chunk: its length field at idat, data from idat + 8.
    const auto chunks = test::png_chunks(png);
    const auto first_idat = std::find_if(chunks.begin(), chunks.end(),
                                         [](const test::PngChunk& c) { return c.type == "IDAT"; });
    // The iterator is dereferenced next, so the test has to stop here if no IDAT chunk was found.
    ASSERT_NE(first_idat, chunks.end());
    const std::size_t idat = first_idat->at;

    // The picture is taken by value, so the change is made to a copy and the sound original can
    // serve further cases.
    auto changed = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    // Keeps the first n bytes; n must not be larger than the size of b.
    auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); };
    auto rle8 = [](long w, long h, const Bytes& data) {
        return bmp_of(40, w, h, 8, 1, {}, 16, data);
    };
    auto rle4 = [](long w, long h, const Bytes& data) {
        return bmp_of(40, w, h, 4, 2, {}, 16, data);
    };
    // Method 3 says that the masks follow the header. They start at byte 54 and take 12 bytes, so
    // the case cut at 60 ends in the middle of the second mask.
    auto fields = [](std::initializer_list<long long> m, int bits = 16) {
        return bmp_of(40, 2, 2, bits, 3, masks(m), 0, Bytes(16, 0xFF));
    };
    // The 64-byte header matters here, because it gives the method numbers another meaning: 4 is
    // 24-bit runs in this header but a JPEG picture in the 40-byte one.
    auto os2 = [](long method) {
        Bytes b = bmp_of(64, 2, 2, 24, 0, {}, 0, Bytes(16, 1));
        put32_at(b, 30, method);
        return b;
    };
    auto png_size = [&](long w) {
        return changed(png, [&](Bytes& b) {
            put32_at(b, 16, 0);
            b[16] = static_cast<std::uint8_t>(w >> 24), b[17] = static_cast<std::uint8_t>(w >> 16);
            b[18] = static_cast<std::uint8_t>(w >> 8), b[19] = static_cast<std::uint8_t>(w);
            // The CRC covers the type and the 13 data bytes of the first chunk, 17 bytes from
            // offset 12, and is stored at 29 with the highest byte first. Without a new CRC the
            // picture would be refused as damaged before its width counted.
            const std::uint32_t c = crc32(&b[12], 17);
            for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
        });
    };

    struct Case {
        const char* what;
        Bytes file;
        std::string reason;  // the message after the name; a prefix for PNG
    };
    // The numbers follow from the sound pictures. A row of rgb24 is 15 bytes and 1 of padding, and
    // the padding of the last row may be missing: 4 x 16 - 1 = 63 bytes are needed from offset 54,
    // and a height of 400 needs 6399. The size 8193 x 8192 has each side in range but exceeds
    // 67108864, which is 8192 x 8192. The lowest height has no positive counterpart in 32 bits, so
    // its message shows that the sign is removed in a wider type.
    const std::vector<Case> cases = {
        {"not a picture", Bytes{'X', 'M', 0, 0}, "is not a BMP or PNG picture"},
        {"empty", {}, "is not a BMP or PNG picture"},
        {"headers cut short", cut(rgb24, 30), "is cut short in its headers"},
        {"pixels cut short", cut(rgb24, rgb24.size() - 2),
         "is cut short: its pixels need 63 bytes from offset 54, it has 62"},
        {"colour table cut short", cut(pal8, 500), "is cut short in its colour table"},
        {"lying height", changed(rgb24, [](Bytes& b) { put32_at(b, 22, 400); }),
         "is cut short: its pixels need 6399 bytes from offset 54, it has 64"},
        {"offset past the end", changed(rgb24, [](Bytes& b) { put32_at(b, 10, 100000); }),
         "has its pixel data at offset 100000, past its end (118 bytes)"},
        {"offset inside the headers", changed(pal8, [](Bytes& b) { put32_at(b, 10, 40); }),
         "has its pixel data at offset 40, inside its headers"},
        {"offset where the colour table should be",
         changed(pal8, [](Bytes& b) { put32_at(b, 10, 54); }),
         "has its pixel data at offset 54, where its colour table of 256 entries should be"},
        {"offset three bytes into the colour table",
         changed(pal8, [](Bytes& b) { put32_at(b, 10, 57); }),
         "has its pixel data at offset 57, where its colour table of 256 entries should be"},
        {"too wide", changed(rgb24, [](Bytes& b) { put32_at(b, 18, 40000); }),
         "is 40000 x 4; width and height must lie within 0 to 32767"},
        {"too tall", changed(rgb24, [](Bytes& b) { put32_at(b, 22, -40000); }),
         "is 5 x 40000; width and height must lie within 0 to 32767"},
        {"lowest height", changed(rgb24, [](Bytes& b) { put32_at(b, 22, -2147483648LL); }),
         "is 5 x 2147483648; width and height must lie within 0 to 32767"},
        {"beyond 64 MiB of pixels",
         changed(rgb24, [](Bytes& b) { put32_at(b, 18, 8193), put32_at(b, 22, 8192); }),
         "is 8193 x 8192, more than the 67108864 pixels a BM holds"},
        {"negative width", changed(rgb24, [](Bytes& b) { put32_at(b, 18, -5); }),
         "has a negative width (-5)"},
        {"300 colours", changed(pal8, [](Bytes& b) { put32_at(b, 46, 300); }),
         "has a colour table of 300 entries; a BMP palette has at most 256"},
        {"info header of 20", changed(rgb24, [](Bytes& b) { put32_at(b, 14, 20); }),
         "has an info header of 20 bytes; BMP info headers have 12, 16, 40, 52, 56, 64, 108 or "
         "124"},
        {"7 bits", changed(rgb24, [](Bytes& b) { put16_at(b, 28, 7); }),
         "has 7 bits per pixel; BMP pictures have 1, 2, 4, 8, 16, 24 or 32"},
        {"Huffman", os2(3), "is Huffman coded; such pictures are not read"},
        {"24-bit runs", os2(4), "is coded with 24-bit runs; such pictures are not read"},
        {"JPEG inside", changed(rgb24, [](Bytes& b) { put32_at(b, 30, 4); }),
         "holds a JPEG picture; such pictures are not read"},
        {"unknown method", changed(rgb24, [](Bytes& b) { put32_at(b, 30, 9); }),
         "is compressed (method 9), which is not read"},
        {"8-bit runs of 4 bits", bmp_of(40, 2, 2, 4, 1, {}, 16, {0, 1}),
         "is coded with 8-bit runs but has 4 bits per pixel"},
        // Width 5: rows are stored as 8 bytes, runs may fill the padding.
        {"run past the row", rle8(5, 2, {9, 1, 0, 1}), "has a run past the end of row 0"},
        {"stretch past the row", rle8(5, 2, {2, 1, 0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 1}),
         "has a run past the end of row 0"},
        {"run past the picture", rle8(5, 2, {0, 0, 0, 0, 1, 1, 0, 1}),
         "has a run past the end of the picture"},
        {"row past the picture", rle8(5, 2, {0, 0, 0, 0, 0, 0, 0, 1}),
         "has a row past the end of the picture"},
        {"move past the picture", rle8(5, 2, {0, 2, 1, 2, 0, 1}),
         "has a move past the end of the picture"},
        {"runs without an end", rle8(5, 2, {5, 1, 0, 0, 5, 2}),
         "is cut short in its run-length data"},
        {"stretch cut short", rle8(5, 2, {0, 5, 1, 2}), "is cut short in its run-length data"},
        // Width 3 at 4 bits: rows of 4 bytes, 8 pixels.
        {"4-bit run past the row", rle4(3, 1, {9, 0x12, 0, 1}), "has a run past the end of row 0"},
        {"zero-width green", fields({0xF800, 0, 0x1F}), "has a green bit field of zero width"},
        {"zero-width red", fields({0, 0x7E0, 0x1F}), "has a red bit field of zero width"},
        {"split field", fields({0xF800, 0x7E0, 0x15}),
         "has a blue bit field that is not contiguous"},
        {"field outside the pixel", fields({0x1F0000, 0x7E0, 0x1F}),
         "has a red bit field outside its 16 bits"},
        {"masks cut short", cut(fields({0xF800, 0x7E0, 0x1F}), 60),
         "is cut short in its bit fields"},
        {"PNG cut short", cut(png, idat + 10), "is a damaged PNG picture ("},
        {"PNG without its end", cut(png, png.size() - 12), "is a damaged PNG picture ("},
        {"PNG with a damaged chunk", changed(png, [&](Bytes& b) { b[idat + 9] ^= 0x55; }),
         "is a damaged PNG picture ("},
        {"PNG too wide", png_size(40000),
         "is 40000 x 5; width and height must lie within 0 to 32767"},
        {"PNG lying about its width", png_size(7), "is a damaged PNG picture ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // PNG cases are written under this name too, so the format has to be told from the
        // content, not from the extension.
        test::write_bytes(dir / "IN.BMP", c.file);
        const auto r = texin_test::texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"});
        EXPECT_EQ(r.exit_code, 40) << r.out << r.err;
        // The tail starts at the last-stage message, after the newline in front of it. If that is
        // not found, npos + 1 is 0 and the whole output is compared, which also covers a message
        // at the very start.
        const std::string tail = r.out.substr(r.out.find("\nIN.BMP ") + 1);
        EXPECT_TRUE(tail.starts_with("IN.BMP " + c.reason)) << r.out;
        EXPECT_TRUE(tail.ends_with(", nothing done\n")) << r.out;
        // No case may create the file, so it needs no removal between them. If one does, the cases
        // after it fail here as well.
        EXPECT_FALSE(test::fs::exists(dir / "OUT.BM"));
    }

    // The bounds are exact: the sound files and the largest sizes convert.
    const Bytes no_last_pad = cut(rgb24, rgb24.size() - 1);
    // A run of 8 fills the stored row of 5 pixels and 3 of padding exactly; the refused case above
    // has 9.
    const Bytes run_to_padding = rle8(5, 2, {8, 1, 0, 0, 5, 2, 0, 1});
    // Three pixels of 4 bits are stored in 4 bytes, which hold 8, so a run of 8 is the longest
    // that fits.
    const Bytes four_to_padding = rle4(3, 1, {8, 0x12, 0, 1});
    const Bytes no_columns = bmp_of(40, 0, 3, 8, 0, {}, 2, {});
    // A table cut at the pixels after its first entry keeps that entry.
    const Bytes one_entry_left = changed(pal8, [](Bytes& b) { put32_at(b, 10, 58); });
    // no_last_pad keeps 117 bytes, the 54 of the headers and the 63 needed. In one_entry_left the
    // pixels start at 58, right after the first table entry, so the bytes of later entries are
    // read as pixels; offsets 54 and 57 are refused above.
    for (const Bytes& sound : {rgb24, pal8, png, no_last_pad, run_to_padding, four_to_padding,
                               no_columns, one_entry_left}) {
        test::write_bytes(dir / "IN.BMP", sound);
        EXPECT_EQ(texin_test::texin(dir, {"IN.BMP", "T.PAL", "OUT.BM"}).exit_code, 0);
    }
}

}  // namespace
