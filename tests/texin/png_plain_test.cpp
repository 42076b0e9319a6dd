// The direct reader of plain true-colour PNGs against libpng: the same
// pixels for every filter, and every file it does not read whole left to
// libpng, so that decoding gives libpng's verdict for each.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "picture/picture.hpp"
#include "tests/support/gobfile.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v with its highest byte first, the order PNG uses for lengths, checksums and sizes: the
// shifts run 24, 16, 8, 0, so 600 is stored as 0, 0, 2, 88.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds a whole chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data, hence the start at byte 4 and the count of size + 4. Whatever the
// data holds, the chunk itself is well formed, so a test that wants a bad checksum or length has
// to alter the bytes afterwards. The type must have at least four characters.
Bytes chunk(const char* type, const Bytes& data) {
    Bytes b;
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    put32(b,
          static_cast<std::uint32_t>(crc32(0, b.data() + 4, static_cast<uInt>(data.size() + 4))));
    return b;
}

// The defaults describe 8-bit red, green and blue without interlacing; colour 6 adds alpha and 0
// is grey. The 13 data bytes make a chunk of 25, so after the 8-byte signature the next chunk
// starts at byte 33, which the damaged cases further down count on.
Bytes header(std::uint32_t w, std::uint32_t h, int depth = 8, int colour = 2, int interlace = 0) {
    Bytes d;
    put32(d, w);
    put32(d, h);
    d.insert(d.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour), 0, 0,
                       static_cast<std::uint8_t>(interlace)});
    return chunk("IHDR", d);
}

// Puts the fixed signature before the chunks and joins them in the order given, without checking
// it, so files with chunks missing or misplaced can be built as well.
Bytes file_of(const std::vector<Bytes>& chunks) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
}

// zlib's own stream of the bytes, with a window of 2^bits bytes.
Bytes deflated(const Bytes& raw, int bits = 15) {
    // Zeroed allocator fields make zlib use its own allocation functions; they have to be set
    // before the init call.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound holds for a stream finished in a single call, which is why one Z_FINISH must end
    // it. It is asked for after the init because it depends on the stream's settings.
    Bytes out(deflateBound(&z, raw.size()));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case. Without this cut, leftover zeros would follow the
    // checksum and count as bytes after the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The same with the rows flushed first: an empty block ends the stream.
Bytes deflated_flushed(const Bytes& raw) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    // The bound does not allow for an extra flush, so 64 bytes are added for the marker it writes.
    Bytes out(deflateBound(&z, raw.size()) + 64);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // The flush takes in all the input and ends on a byte boundary. The finishing call then has no
    // data left and adds just an empty last block and the checksum.
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Rows of any bytes, each after its filter type: filters 0 to 4 in turn
// from `first`, so that every filter meets every other above it.
Bytes filtered_rows(int w, int h, int channels, unsigned seed, int first = 0) {
    // One byte more than the pixels need, for the filter type at the head of each row: 6 pixels of
    // 3 channels give 19.
    const std::size_t stride = static_cast<std::size_t>(w) * channels + 1;
    Bytes raw = test::pattern(stride * h, seed);
    // Overwrites the pattern's byte at each row start. With first = 3 the rows get filters 3, 4,
    // 0, 1, 2 and then 3 again.
    for (int y = 0; y < h; ++y) raw[y * stride] = static_cast<std::uint8_t>((first + y) % 5);
    return raw;
}

// The rows as read_plain_png_rows gives them, with what it was told.
struct Rows final : picture::PlainRows {
    int width = 0, height = 0, channels = 0, sizes = 0;
    bool in_order = true;
    Bytes pixels;
    void size(int w, int h, int c) override {
        width = w, height = h, channels = c;
        ++sizes;
    }
    void row(int y, const std::uint8_t* p) override {
        const std::size_t n = static_cast<std::size_t>(width) * channels;
        // Holds only if the size came once, before the rows, and exactly y rows are stored
        // already. A skipped, repeated or swapped row clears the flag, and it stays cleared.
        in_order = in_order && sizes == 1 && pixels.size() == y * n;
        pixels.insert(pixels.end(), p, p + n);
    }
};

// The file through each reader: the direct one, libpng, decode_png, and
// the direct one row by row, inflating on a thread of its own or not.
struct Decoded {
    // An empty string means that the decoding succeeded; otherwise it holds the error text. Each
    // reader has a target of its own, so none can pass on what another one left behind.
    bool plain = false, by_rows = false, by_rows_threaded = false;
    std::string libpng_wrong, wrong;
    picture::Picture direct, by_libpng, both;
    Rows rows, rows_threaded;
};

Decoded decode_all(const Bytes& file) {
    Decoded d;
    d.plain = picture::decode_plain_png(file, d.direct);
    d.libpng_wrong = picture::decode_png_by_libpng(file, d.by_libpng);
    d.wrong = picture::decode_png(file, d.both);
    // The last argument takes its two extremes, so the same file goes through both ways of
    // inflating whatever its size.
    d.by_rows = picture::read_plain_png_rows(file, d.rows, ~0ULL);
    d.by_rows_threaded = picture::read_plain_png_rows(file, d.rows_threaded, 0);
    return d;
}

// The rows of a plain reading, once each in order, are the picture's.
void expect_rows_of(const Rows& rows, const picture::Picture& p) {
    EXPECT_EQ(rows.sizes, 1);
    EXPECT_TRUE(rows.in_order);
    EXPECT_EQ(rows.width, p.width);
    EXPECT_EQ(rows.height, p.height);
    EXPECT_EQ(rows.channels, p.colour_bytes);
    // Rows arrive from the top, so the stored bytes can be compared directly only if the picture
    // is kept top row first too.
    EXPECT_TRUE(p.top_first);
    EXPECT_TRUE(rows.pixels == p.pixels);
}

// Each pixel as red, green, blue and alpha, the bottom row first.
Bytes rgba_of(const picture::Picture& p) {
    Bytes out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Going through row() evens out the order in which the rows are stored, and the fixed
            // four bytes even out the pixel size, so pictures held differently still compare
            // equal.
            const std::uint8_t* c = p.row(y) + static_cast<std::size_t>(x) * p.colour_bytes;
            out.insert(out.end(),
                       {c[0], c[1], c[2], p.colour_bytes == 4 ? c[3] : std::uint8_t{255}});
        }
    return out;
}

void expect_same(const picture::Picture& a, const picture::Picture& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.indexed, b.indexed);
    // Pixels are counted instead of bytes, since one picture may hold 3 bytes a pixel and the
    // other 4. The max keeps the division defined if a pixel size is 0.
    EXPECT_EQ(a.pixels.size() / std::max(a.bytes_per_pixel(), 1),
              b.pixels.size() / std::max(b.bytes_per_pixel(), 1));
    // The mismatch is already reported above, and palette indices cannot be compared with colours.
    if (a.indexed != b.indexed) return;
    if (a.indexed) {
        EXPECT_TRUE(a.pixels == b.pixels);
    } else {
        EXPECT_TRUE(rgba_of(a) == rgba_of(b));
    }
}

TEST(PlainPng, EveryFilterGivesThePixelsLibpngGives) {
    struct Size {
        int w, h;
    };
    // The last in more pieces than the inflating thread may be ahead.
    const Size sizes[] = {{1, 1}, {1, 7}, {2, 5}, {5, 11}, {33, 12}, {300, 9}, {600, 500}};
    unsigned seed = 1;
    for (int channels : {3, 4})
        for (const Size& s : sizes)
            for (int first = 0; first < 5; ++first) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(s.w) +
                             " x " + std::to_string(s.h) + ", first filter " +
                             std::to_string(first));
                // The data in one chunk, or in chunks of a few bytes.
                const Bytes z = deflated(filtered_rows(s.w, s.h, channels, ++seed, first));
                std::vector<Bytes> chunks = {header(s.w, s.h, 8, channels == 3 ? 2 : 6)};
                // Even values of first keep the stream in one chunk; odd ones cut it into pieces
                // of 1 to 40 bytes. The second case has seed 3 and so pieces of 4 bytes, which
                // splits even the zlib header from its data.
                const std::size_t piece = first % 2 == 0 ? z.size() : 1 + seed % 40;
                for (std::size_t at = 0; at < z.size(); at += piece)
                    chunks.push_back(chunk(
                        "IDAT", Bytes(z.begin() + at, z.begin() + std::min(z.size(), at + piece))));
                chunks.push_back(chunk("IEND", {}));
                const Bytes file = file_of(chunks);
                const Decoded d = decode_all(file);
                // Stops here on failure, as the comparisons below mean nothing without both
                // pictures.
                ASSERT_TRUE(d.plain);
                ASSERT_EQ(d.libpng_wrong, "");
                EXPECT_EQ(d.wrong, "");
                EXPECT_TRUE(d.by_rows);
                EXPECT_TRUE(d.by_rows_threaded);
                expect_same(d.direct, d.by_libpng);
                expect_same(d.both, d.by_libpng);
                expect_rows_of(d.rows, d.direct);
                expect_rows_of(d.rows_threaded, d.direct);
            }
}

TEST(PlainPng, WhatItDoesNotReadWholeIsLibpngsToJudge) {
    const int w = 6, h = 4;
    const Bytes raw = filtered_rows(w, h, 3, 77);
    const Bytes z = deflated(raw);
    const Bytes ihdr = header(w, h), iend = chunk("IEND", {}), text = chunk("tEXt", {'a', 0, 'b'});
    // Takes the bytes by value, so the shared stream and files stay intact for the other cases.
    auto with = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    const std::size_t half = z.size() / 2;
    const Bytes z1(z.begin(), z.begin() + half), z2(z.begin() + half, z.end());
    Bytes bad_filter = raw;
    // Rows are 19 bytes, so this is byte 38, the filter type of the third row; 4 is the highest
    // that exists.
    bad_filter[2 * (w * 3 + 1)] = 5;
    Bytes short_raw(raw.begin(), raw.end() - 1), long_raw = raw;
    long_raw.push_back(0);
    const Bytes grey_raw(static_cast<std::size_t>(h) * (w + 1), 0);
    // The zlib header's flags with a preset dictionary, or a wrong check.
    const Bytes with_dictionary = with(z, [](Bytes& b) {
        // Sets the dictionary flag and clears the five check bits, which the next line fills in
        // again so that the header is a multiple of 31. From 78 9C this gives 78 A0, remainder 4,
        // so 27 is added: 78 BB. The flag is then the sole reason to refuse the header.
        b[1] = static_cast<std::uint8_t>((b[1] | 0x20) & ~0x1F);
        b[1] = static_cast<std::uint8_t>(b[1] + (31 - (b[0] * 256 + b[1]) % 31) % 31);
    });
    const Bytes bad_check = with(z, [](Bytes& b) { b[1] ^= 1; });
    const Bytes z_body(z.begin(), z.end() - 4), z_sum(z.end() - 4, z.end());

    // plain tells whether the direct reader should take the file. False does not mean that the
    // file is invalid: a 16K window, for one, is legal.
    struct Case {
        const char* what;
        Bytes file;
        bool plain;
    };
    // Offsets count from byte 33, where the chunk after the header starts. Its length is at 33 and
    // its data at 41, so 33 + 8 + z.size() is the first checksum byte of the data chunk, and 33 +
    // 14 the last one of the text chunk with its 3 bytes. A cut to 50 leaves 9 bytes of data. The
    // 16-bit case halves the width so that its rows still take 19 bytes and the stream fits.
    const std::vector<Case> cases = {
        {"the data in three chunks, text around it",
         file_of({ihdr, text, chunk("IDAT", z1), chunk("IDAT", {}), chunk("IDAT", z2), text, iend}),
         true},
        {"an empty block after the rows",
         file_of({ihdr, chunk("IDAT", deflated_flushed(raw)), iend}), true},
        {"the checksum in a chunk of its own",
         file_of({ihdr, chunk("IDAT", z_body), chunk("IDAT", z_sum), iend}), true},
        {"a preset dictionary", file_of({ihdr, chunk("IDAT", with_dictionary), iend}), false},
        {"a wrong header check", file_of({ihdr, chunk("IDAT", bad_check), iend}), false},
        {"bytes after the end",
         with(file_of({ihdr, chunk("IDAT", z), iend}),
              [](Bytes& b) {
                  b.insert(b.end(), {1, 2, 3});
              }),
         true},
        {"a damaged data checksum",
         with(file_of({ihdr, chunk("IDAT", z), iend}),
              [&](Bytes& b) { b[33 + 8 + z.size()] ^= 1; }),
         false},
        {"a damaged text checksum",
         with(file_of({ihdr, text, chunk("IDAT", z), iend}), [](Bytes& b) { b[33 + 14] ^= 1; }),
         false},
        {"a damaged zlib checksum",
         file_of({ihdr, chunk("IDAT", with(z, [](Bytes& b) { b.back() ^= 1; })), iend}), false},
        {"an unknown filter", file_of({ihdr, chunk("IDAT", deflated(bad_filter)), iend}), false},
        {"a row too few", file_of({ihdr, chunk("IDAT", deflated(short_raw)), iend}), false},
        {"a byte too many", file_of({ihdr, chunk("IDAT", deflated(long_raw)), iend}), false},
        {"bytes after the stream",
         file_of({ihdr, chunk("IDAT", with(z, [](Bytes& b) { b.push_back(0); })), iend}), false},
        {"a 16K window", file_of({ihdr, chunk("IDAT", deflated(raw, 14)), iend}), false},
        {"a palette", file_of({ihdr, chunk("PLTE", Bytes(9, 4)), chunk("IDAT", z), iend}), false},
        {"a transparent colour",
         file_of({ihdr, chunk("tRNS", Bytes(6, 0)), chunk("IDAT", z), iend}), false},
        {"an unknown critical chunk",
         file_of({ihdr, chunk("ZZZZ", Bytes(3, 0)), chunk("IDAT", z), iend}), false},
        {"data split by text", file_of({ihdr, chunk("IDAT", z1), text, chunk("IDAT", z2), iend}),
         false},
        {"no end", file_of({ihdr, chunk("IDAT", z)}), false},
        {"no data", file_of({ihdr, iend}), false},
        {"no header", file_of({chunk("IDAT", z), iend}), false},
        {"cut short", with(file_of({ihdr, chunk("IDAT", z), iend}), [](Bytes& b) { b.resize(50); }),
         false},
        {"a length past the end",
         with(file_of({ihdr, chunk("IDAT", z), iend}), [](Bytes& b) { b[33] = 0x7F; }), false},
        {"interlaced", file_of({header(w, h, 8, 2, 1), chunk("IDAT", z), iend}), false},
        {"16 bits", file_of({header(w / 2, h, 16, 2), chunk("IDAT", z), iend}), false},
        {"grey", file_of({header(w, h, 8, 0), chunk("IDAT", deflated(grey_raw)), iend}), false},
        {"no width", file_of({header(0, h), chunk("IDAT", z), iend}), false},
        {"too wide", file_of({header(40000, 1), chunk("IDAT", z), iend}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode_all(c.file);
        EXPECT_EQ(d.plain, c.plain);
        // A refusal must leave the picture empty even when it comes late, as with a wrong zlib
        // checksum, which follows the last row. The row receivers are not held to this, since they
        // may have been given rows by then.
        if (!d.plain) {
            EXPECT_TRUE(d.direct.pixels.empty());
            EXPECT_EQ(d.direct.width, 0);
        }
        // Whichever way, the verdict and the pixels are libpng's.
        EXPECT_EQ(d.by_rows, d.plain);
        EXPECT_EQ(d.by_rows_threaded, d.plain);
        // Compares the error text itself, not just success or failure.
        EXPECT_EQ(d.wrong, d.libpng_wrong);
        expect_same(d.both, d.by_libpng);
        if (d.plain) {
            EXPECT_EQ(d.libpng_wrong, "");
            expect_same(d.direct, d.by_libpng);
            expect_rows_of(d.rows, d.direct);
            expect_rows_of(d.rows_threaded, d.direct);
        }
    }
}

TEST(PlainPng, ALargePictureStoppedOrCutShortIsLibpngsToJudge) {
    const int w = 600, h = 500;
    Bytes raw = filtered_rows(w, h, 4, 5);
    Bytes bad_filter = raw;
    // Byte 7203, the filter type of the fourth row, so the fault lies near the start of about 1.2
    // million bytes of rows.
    bad_filter[3 * (w * 4 + 1)] = 7;
    const Bytes z = deflated(raw);
    // The chunk built from this has a correct length and checksum; only the zlib stream inside it
    // stops early.
    const Bytes cut(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() * 2 / 3));
    // Refused early, the inflating thread waiting for room; the stream
    // ending in a later piece.
    for (const Bytes& data : {deflated(bad_filter), cut}) {
        const Bytes file = file_of({header(w, h, 8, 6), chunk("IDAT", data), chunk("IEND", {})});
        const Decoded d = decode_all(file);
        EXPECT_FALSE(d.plain);
        EXPECT_FALSE(d.by_rows);
        EXPECT_FALSE(d.by_rows_threaded);
        // Both files are truly broken, so libpng has to refuse them too, and decode_png must pass
        // on its message.
        EXPECT_NE(d.libpng_wrong, "");
        EXPECT_EQ(d.wrong, d.libpng_wrong);
    }
}

}  // namespace
