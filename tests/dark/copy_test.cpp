// The checked helpers over a whole archive: the lookup of a name in the
// directory and the copy of an entry in pieces of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "tests/support/support.hpp"

namespace {

// A name of 13 characters fills NAME and leaves no terminator, and a longer one would be cut.
// After a shorter one the rest of NAME keeps its initial value.
dark::GOB_INDEX_ENTRY entry(std::int32_t ix, std::int32_t len, const std::string& name) {
    dark::GOB_INDEX_ENTRY e;
    e.IX = ix;
    e.LEN = len;
    for (std::size_t i = 0; i < name.size() && i < e.NAME.size(); ++i) e.NAME[i] = name[i];
    return e;
}

TEST(FindEntry, WholeNamesExactlyAndTheFirstOfTwins) {
    dark::Directory dir;
    dir.entries = {entry(0, 0, "ABC.TXT"),       entry(0, 0, "AB"),
                   entry(0, 0, "ABC.TXT"),       entry(0, 0, "TWELVE12.BMP"),
                   entry(0, 0, "THIRTEEN13.BM"), entry(0, 0, "abc.txt")};
    // Case counts here, unlike in pullfile, which also accepts a name that differs in case alone.
    // "A" and "ABC.TX" are mere beginnings of stored names, and "THIRTEEN13.BMP" agrees with the
    // 13 bytes of entry 4 but is longer, so these three must fail.
    struct Case {
        std::string name;
        int at;
    } cases[] = {
        {"ABC.TXT", 0},
        {"abc.txt", 5},
        {"Abc.txt", -1},
        {"AB", 1},
        {"A", -1},
        {"ABC.TX", -1},
        {"ABC.TXT ", -1},
        {"TWELVE12.BMP", 3},
        {"THIRTEEN13.BM", 4},  // 13 bytes, no terminator
        {"THIRTEEN13.BMP", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(dark::find_entry(dir, c.name), c.at) << c.name;
}

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    // Without i / 251 the bytes would repeat every 256, and a copy from an offset wrong by 256
    // would pass. With it, byte 0 is 0 and byte 256 is 1792 + 1, cut to 1.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

TEST(CopyEntry, EveryPieceSizeCopiesTheSameBytesAndShortDataFails) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = pattern(1200000);
    test::write_bytes(dir / "data.bin", bytes);
    // The length need not be a multiple of the piece: 9999 = 1428 * 7 + 3 ends with a piece of 3
    // bytes. A piece size of 0 or less must still copy everything.
    struct Case {
        std::int32_t ix, len, piece;
    } cases[] = {
        {0, 0, dark::COPY_PIECE_BYTES},
        {5, 1, dark::COPY_PIECE_BYTES},
        {0, 32768, dark::COPY_PIECE_BYTES},
        {3, 65537, dark::COPY_PIECE_BYTES},
        {100, 9999, 7},
        {1, 199999, 1 << 20},
        {17, 70000, 0},
        {0, 3000, -5},  // cut to one byte at a time
        {0, 4096, 4096},
        // Large: from inside a page by reads and writes, from a page's start by the kernel.
        {8, (1 << 20) + 5, 1 << 18},
        {4096, 1 << 20, dark::COPY_PIECE_BYTES},
    };
    // One descriptor serves all the cases, and their offsets go up and down, so copy_entry may not
    // depend on where the last copy stopped.
    int in = dos::open((dir / "data.bin").string(), dos::RDONLY | dos::BINARY);
    ASSERT_GE(in, 0);
    for (const Case& c : cases) {
        // A new file takes the copy inside the kernel; one opened for
        // appending cannot, and gets the reads and writes of pieces.
        for (bool append : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.ix << " " << c.len << " " << c.piece << (append ? " append" : ""));
            const std::string out_name = (dir / "out.bin").string();
            // Opening for appending does not create the file here, and it would add to what the
            // previous pass left, so an empty file is written first.
            test::write_file(out_name, "");
            int out =
                append ? dos::open(out_name, dos::WRONLY | dos::APPEND | dos::BINARY)
                       : dos::open(out_name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
            ASSERT_GE(out, 0);
            std::string error;
            EXPECT_TRUE(dark::copy_entry(in, entry(c.ix, c.len, "X"), out, error, c.piece))
                << error;
            dos::close(out);
            EXPECT_EQ(
                test::read_bytes(dir / "out.bin"),
                std::vector<std::uint8_t>(bytes.begin() + c.ix, bytes.begin() + c.ix + c.len));
        }
    }
    int out = dos::open((dir / "short.bin").string(), dos::WRONLY | dos::CREAT | dos::BINARY);
    ASSERT_GE(out, 0);
    for (std::int32_t piece : {dark::COPY_PIECE_BYTES, 1 << 20, 3}) {
        std::string error;
        // Both entries begin inside the 1200000 bytes and end beyond them: 1150000 + 60000 =
        // 1210000 and 1000 + 1200000 = 1201000.
        for (const auto& [ix, len] : {std::pair{1150000, 60000}, std::pair{1000, 1200000}}) {
            EXPECT_FALSE(dark::copy_entry(in, entry(ix, len, "X"), out, error, piece)) << ix;
            EXPECT_EQ(error, "the archive ends inside its data");
        }
        EXPECT_FALSE(dark::copy_entry(in, entry(-1, 10, "X"), out, error, piece));
        EXPECT_EQ(error, "its offset or length is negative");
    }
    dos::close(out);
    dos::close(in);
}

// A length, offset or piece that no entry has is refused before anything
// is read or written: a negative one would be a huge read into the buffer.
TEST(CopyPieces, ANegativeLengthOffsetOrPieceWritesNothing) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = pattern(5000);
    test::write_bytes(dir / "data.bin", bytes);
    int in = dos::open((dir / "data.bin").string(), dos::RDONLY | dos::BINARY);
    int out = dos::open((dir / "out.bin").string(), dos::WRONLY | dos::CREAT | dos::BINARY);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    char buffer[64];
    struct Case {
        long long at;
        std::int32_t length, piece;
    } cases[] = {{0, -1, 64}, {0, -70000, 64}, {-1, 10, 64}, {0, 10, 0}, {0, 10, -64}};
    for (const Case& c : cases)
        EXPECT_EQ(dark::copy_pieces(in, c.at, c.length, out, buffer, c.piece),
                  dark::PieceCopy::short_archive)
            << c.at << " " << c.length << " " << c.piece;
    EXPECT_EQ(dark::copy_pieces(in, 4990, 64, out, buffer, 64), dark::PieceCopy::short_archive);
    EXPECT_EQ(dark::copy_pieces(in, 100, 128, out, buffer, 64), dark::PieceCopy::done);
    dos::close(out);
    dos::close(in);
    // Only the whole copy wrote: the short one stopped at its read.
    EXPECT_EQ(test::read_bytes(dir / "out.bin"),
              std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 228));
}

TEST(CopyEntry, ThreadsCopyingInPiecesAtOnceEachWriteTheirOwnBytes) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bytes = pattern(400000);
    test::write_bytes(dir / "data.bin", bytes);
    int in = dos::open((dir / "data.bin").string(), dos::RDONLY | dos::BINARY);
    ASSERT_GE(in, 0);
    // Outputs opened for appending take the reads and writes of pieces;
    // small pieces make the threads' reads and writes interleave.
    constexpr int kThreads = 6, kCopies = 8;
    struct Copy {
        std::int32_t ix, len;
        bool ok = false;
    };
    std::vector<Copy> copies;
    // Offsets advance by 6007 while lengths start at 30000, so neighbouring copies read
    // overlapping ranges. The last one, i = 47, takes 34747 bytes from 282329 and ends at 317076,
    // within the 400000.
    for (int i = 0; i < kThreads * kCopies; ++i)
        copies.push_back({static_cast<std::int32_t>(i * 6007), 30000 + i * 101});
    auto name_of = [&](int i) { return (dir / ("out" + std::to_string(i) + ".bin")).string(); };
    for (int i = 0; i < kThreads * kCopies; ++i) test::write_file(name_of(i), "");
    std::vector<std::thread> threads;
    // The threads share the input descriptor, so a copy gets wrong bytes if another thread can
    // move the read position between its seek and its read.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kCopies; ++k) {
                // Thread 2 with k = 3 takes i = 19. No two threads get the same i, and the vector
                // does not grow once they run, so ok needs no lock and the reference c stays
                // valid.
                const int i = t * kCopies + k;
                Copy& c = copies[static_cast<std::size_t>(i)];
                int out = dos::open(name_of(i), dos::WRONLY | dos::APPEND | dos::BINARY);
                std::string error;
                c.ok = out >= 0 && dark::copy_entry(in, entry(c.ix, c.len, "X"), out, error, 512) &&
                       dos::close(out) == 0;
            }
        });
    // The join comes first: after it the ok values can be read here, and no thread is still
    // reading from the descriptor when it is closed.
    for (std::thread& t : threads) t.join();
    dos::close(in);
    for (int i = 0; i < kThreads * kCopies; ++i) {
        const Copy& c = copies[static_cast<std::size_t>(i)];
        EXPECT_TRUE(c.ok) << i;
        EXPECT_EQ(test::read_bytes(name_of(i)),
                  std::vector<std::uint8_t>(bytes.begin() + c.ix, bytes.begin() + c.ix + c.len))
            << i;
    }
}

}  // namespace
