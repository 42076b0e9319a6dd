/*
 * Checks the column decoder of compressed textures against small hand-built streams. The data
 * comes from compress or is laid out byte by byte with a header that may contradict it, and decode
 * gathers the emitted (row, value) pairs for comparison with the expected list. Since pairs are
 * kept as they arrive, their order and even negative rows count. The later tests feed damaged,
 * oversized and random data and check that output stays bounded.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "tests/texture/bm_files.hpp"
#include "texture/bm.hpp"

namespace {

using Pixels = std::vector<std::pair<int, int>>;  // (row, value) in emitted order
using bmtest::Bytes;

struct Compressed {
    Bytes data;
    texture::BM_HEADER header;
};

// Column streams back to back, then COLUMN_STARTS at DATASIZE.
Compressed compress(const std::vector<Bytes>& columns) {
    Compressed c;
    std::vector<long> starts;
    for (const Bytes& col : columns) {
        starts.push_back(static_cast<long>(c.data.size()));
        bmtest::append(c.data, col);
    }
    c.header.WIDTH = static_cast<std::int16_t>(columns.size());
    c.header.COMPRESSION = 1;
    // Taken before the table is appended, so it counts stream bytes only. Columns of 3, 2 and 2
    // bytes give starts 0, 3 and 5, and DATASIZE 7, which is also where the table begins.
    c.header.DATASIZE = static_cast<std::int32_t>(c.data.size());
    for (long s : starts) bmtest::put32(c.data, s);
    return c;
}

Pixels decode(const Bytes& data, const texture::BM_HEADER& header, int column) {
    Pixels out;
    texture::CompressedBm(data, header).decode_column(column, [&](int row, std::uint8_t v) {
        out.emplace_back(row, v);
    });
    return out;
}

Pixels run_of(int first_row, int count, int value) {
    Pixels p;
    for (int i = 0; i < count; ++i) p.emplace_back(first_row + i, value);
    return p;
}

Pixels operator+(Pixels a, const Pixels& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A literal copies as many bytes as its control byte says. The repeat expected after it has a
// count of control byte minus 128, and its value is the next byte. A low byte there goes through
// the same subtraction: 0x05 gives -123, so nothing is emitted, 0x63 is passed over as the pixel
// byte, and the row moves from 1 to -122, where the next literal starts.
TEST(CompressedBm, RunsAlternateAsTheControlBytesDictate) {
    struct Case {
        const char* what;
        Bytes column;
        Pixels expected;
    };
    const std::vector<Case> cases = {
        {"literal then repeat",
         {0x03, 7, 8, 9, 0x82, 5},
         Pixels{{0, 7}, {1, 8}, {2, 9}} + run_of(3, 2, 5)},
        {"first byte 0x80 or more starts with a repeat",
         {0x84, 6, 0x02, 1, 2},
         run_of(0, 4, 6) + Pixels{{4, 1}, {5, 2}}},
        {"0xFF keeps the repeat kind", {0xFF, 3, 0x85, 4}, run_of(0, 127, 3) + run_of(127, 5, 4)},
        {"literal of 0 emits nothing, then a repeat", {0x00, 0x83, 9}, run_of(0, 3, 9)},
        {"low byte where a repeat is expected",
         {0x01, 4, 0x05, 0x63, 0x02, 1, 2},
         Pixels{{0, 4}, {1 - 123, 1}, {2 - 123, 2}}},
        {"repeat of 0x80 emits nothing", {0x80, 9, 0x01, 3}, Pixels{{0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bm = compress({c.column});
        EXPECT_EQ(decode(bm.data, bm.header, 0), c.expected);
    }
}

TEST(CompressedBm, ColumnsEndAtTheNextStartAndTheLastAtDatasize) {
    // Column 0's second run is never begun: its bound is reached first.
    const auto bm = compress({{0x02, 1, 2}, {0x81, 7}, {0x01, 5}});
    auto data = bm.data;
    EXPECT_EQ(decode(data, bm.header, 0), (Pixels{{0, 1}, {1, 2}}));
    EXPECT_EQ(decode(data, bm.header, 1), run_of(0, 1, 7));
    EXPECT_EQ(decode(data, bm.header, 2), (Pixels{{0, 5}}));
    // WIDTH is 3, so neither 3 nor -1 is a column, and both must give an empty result.
    EXPECT_TRUE(decode(data, bm.header, 3).empty());
    EXPECT_TRUE(decode(data, bm.header, -1).empty());
}

TEST(CompressedBm, ARunIsDecodedWholePastItsColumnEnd) {
    // Column 0 claims 2 bytes but its literal run holds 4 pixels.
    Bytes data = {0x04, 1, 2, 3, 4, 0x81, 9};
    texture::BM_HEADER h;
    h.WIDTH = 2;
    h.COMPRESSION = 1;
    h.DATASIZE = static_cast<std::int32_t>(data.size());
    bmtest::put32(data, 0);
    bmtest::put32(data, 2);
    // The bound counts only between runs: column 0 ends at offset 2, yet the run begun at offset 0
    // is finished through offset 4.
    EXPECT_EQ(decode(data, h, 0), (Pixels{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
    // Column 1 starts inside that run: 2 is a literal of 2.
    EXPECT_EQ(decode(data, h, 1), (Pixels{{0, 3}, {1, 4}}) + run_of(2, 1, 9));
}

TEST(CompressedBm, DamagedColumnsStopAtTheDataEnd) {
    struct Case {
        const char* what;
        Bytes data;
        long datasize;
        int width;
        int column;
        Pixels expected;
    };
    // The starts land right behind the stream bytes. In the last two cases the far end lets
    // decoding run on into them: the 8 bytes are seven zeros and 64, the top byte of 1 << 30. So
    // the cut literal emits 1, 2, seven zeros, and 64 at row 9.
    auto starts = [](Bytes b, std::initializer_list<long long> s) {
        for (long long v : s) bmtest::put32(b, v);
        return b;
    };
    const std::vector<Case> cases = {
        {"start past the end", starts({0x01, 5}, {1000}), 2, 1, 0, {}},
        {"negative start", starts({0x01, 5}, {-4}), 2, 1, 0, {}},
        {"start at DATASIZE: nothing before the end", starts({0x01, 5}, {2}), 2, 1, 0, {}},
        {"DATASIZE past the data", starts({0x01, 5}, {0}), 5000, 1, 0, {}},
        {"negative DATASIZE", starts({0x01, 5}, {0}), -8, 1, 0, {}},
        {"COLUMN_STARTS cut short", starts({0x01, 5}, {0}), 2, 3, 1, {}},
        {"next start missing: runs to the data's end", starts({0x01, 5, 0x82, 6}, {0}), 4, 2, 0,
         Pixels{{0, 5}} + run_of(1, 2, 6)},
        {"repeat without its pixel byte", bmtest::Bytes{8, 0, 0, 0, 100, 0, 0, 0, 0x01, 5, 0x83}, 0,
         2, 0, Pixels{{0, 5}}},
        {"end far beyond the data", starts({0x01, 5, 0x83}, {0, 1 << 30}), 3, 2, 0,
         Pixels{{0, 5}} + run_of(1, 3, 0)},
        {"literal cut by the data's end", starts({0x7F, 1, 2}, {0, 1 << 30}), 3, 2, 0,
         Pixels{{0, 1}, {1, 2}} + run_of(2, 7, 0) + Pixels{{9, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        texture::BM_HEADER h;
        h.WIDTH = static_cast<std::int16_t>(c.width);
        h.COMPRESSION = 1;
        h.DATASIZE = static_cast<std::int32_t>(c.datasize);
        EXPECT_EQ(decode(c.data, h, c.column), c.expected);
    }
}

TEST(CompressedBm, AColumnStopsAfterMorePixelsThanAnyHeightHolds) {
    // 80000 bytes of repeat runs of 127 (0xFF keeps the kind), and two columns
    // that both start at 0 and run over all of it: 5 million pixels each
    // unless bounded.
    Bytes data;
    for (int i = 0; i < 40000; ++i) bmtest::append(data, Bytes{0xFF, 7});
    const long datasize = static_cast<long>(data.size());
    for (long s : {0L, 0L}) bmtest::put32(data, s);
    texture::BM_HEADER h;
    h.WIDTH = 2;
    h.COMPRESSION = 1;
    h.DATASIZE = static_cast<std::int32_t>(datasize);
    const texture::CompressedBm bm(data, h);
    long emitted = 0;
    int last_row = -1;
    // Column 1 is the last, so DATASIZE bounds it, and its 40000 runs would give 40000 * 127 =
    // 5080000 pixels.
    bm.decode_column(1, [&](int row, std::uint8_t) {
        ++emitted;
        last_row = row;
    });
    EXPECT_GE(emitted, 32767);  // every row of the tallest picture comes out
    EXPECT_LE(emitted, 65536);
    EXPECT_EQ(last_row, emitted - 1);
}

TEST(CompressedBm, ArbitraryBytesNeverLeaveTheData) {
    // The fixed seed makes the trials repeat exactly, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes data(1 + random() % 600);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        texture::BM_HEADER h;
        h.WIDTH = static_cast<std::int16_t>(random() % 40);
        h.COMPRESSION = 1;
        // Ranges from -10 to data.size() + 9, which takes in negative sizes and sizes past the
        // data.
        h.DATASIZE = static_cast<std::int32_t>(random() % (data.size() + 20)) - 10;
        const texture::CompressedBm bm(data, h);
        for (int c = 0; c < bm.columns(); ++c) {
            long emitted = 0;
            bm.decode_column(c, [&](int, std::uint8_t) { ++emitted; });
            // Each pixel comes from a byte within the data: at most 127 per byte.
            EXPECT_LE(emitted, 127L * static_cast<long>(data.size()));
        }
    }
}

}  // namespace
