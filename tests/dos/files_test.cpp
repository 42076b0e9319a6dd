/*
 * Exercises the DOS-style file calls on real files: text lines from streams, numbered handles,
 * whole-file reads and renames. Every test works in a temporary directory of its own, so none
 * depends on what another left behind. Text input drops the CR of a CR LF pair, while output keeps
 * a plain LF. Failures are reported through the return value, as -1, a null stream or false, and
 * the tests check these next to the bytes that end up on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "tests/support/support.hpp"

namespace {

// Every piece dos::fgets gives for `bytes`, read with a buffer of `size`.
std::vector<std::string> pieces(const std::string& bytes, int size) {
    test::TempDir tmp;
    test::write_file(tmp / "in.txt", bytes);
    std::FILE* f = dos::fopen((tmp / "in.txt").string(), "rt");
    std::vector<std::string> out;
    // A file that cannot be opened gives the same empty list as an empty file.
    if (!f) return out;
    // One byte of the buffer goes to the terminator, so a piece holds at most size - 1 characters.
    std::vector<char> buf(size);
    while (dos::fgets(buf.data(), size, f)) out.emplace_back(buf.data());
    std::fclose(f);
    return out;
}

TEST(TextLines, CrBeforeLfIsNotPartOfTheLine) {
    // With size 5, "abc\r\nd" has room for four characters: the CR is dropped without being
    // counted, so "abc\n" fits whole. With size 3, "ab" fills the first piece and the CR LF pair
    // then opens the next one, where it must still shrink to "\n". A CR is dropped only when an LF
    // follows it.
    struct Case {
        std::string bytes;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\n", 80, {"a\n", "b\n"}},
        {"a\r\nb\r\n", 80, {"a\n", "b\n"}},
        {"a\rb\n", 80, {"a\rb\n"}},  // a lone CR stays
        {"last\r", 80, {"last\r"}},  // and so does one at the end of the file
        {"no end", 80, {"no end"}},
        {"\r\n\r\n", 80, {"\n", "\n"}},
        {"abc\r\nd", 5, {"abc\n", "d"}},        // CR LF taken as one when it fits
        {"ab\r\nc\n", 3, {"ab", "\n", "c\n"}},  // and also when the LF starts a piece
        {"abcdef\n", 4, {"abc", "def", "\n"}},
        {"", 80, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(pieces(c.bytes, c.size), c.lines) << c.bytes;
}

TEST(TextLines, ReadLineCountsNulBytes) {
    test::TempDir tmp;
    // The length is given because the string holds a zero byte; the six bytes are a, NUL, b, CR,
    // LF and z.
    test::write_file(tmp / "in.txt", std::string("a\0b\r\nz", 6));
    std::FILE* f = dos::fopen((tmp / "in.txt").string(), "rt");
    ASSERT_NE(f, nullptr);
    char buf[16];
    // The count is the only way to learn the line's true length: a, NUL, b and LF make 4, whereas
    // strlen would stop after the first letter.
    EXPECT_EQ(dos::read_line(buf, sizeof buf, f), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("a\0b\n", 4));
    // A last line without a line end is still returned, and only the call after it reports the end
    // with -1.
    EXPECT_EQ(dos::read_line(buf, sizeof buf, f), 1);
    EXPECT_EQ(dos::read_line(buf, sizeof buf, f), -1);
    // A buffer of 0 bytes could not even take the terminator, and gives -1 as well.
    EXPECT_EQ(dos::read_line(buf, 0, f), -1);
    std::fclose(f);
}

TEST(Handles, ReadWriteSeekAndLength) {
    test::TempDir tmp;
    std::string name = (tmp / "data.bin").string();
    EXPECT_EQ(dos::open(name, dos::RDWR | dos::BINARY), -1);  // no creation without CREAT
    EXPECT_FALSE(dos::exists(name));

    int h = dos::open(name, dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write(h, "0123456789", 10), 10);
    // Seeking past the end is allowed and does not itself lengthen the file. The write at 20 does:
    // the length becomes 21, and the gap from 10 to 19 reads as zeros.
    EXPECT_EQ(dos::lseek(h, 20, SEEK_SET), 20);
    EXPECT_EQ(dos::write(h, "X", 1), 1);
    EXPECT_EQ(dos::filelength(h), 21);
    EXPECT_EQ(dos::lseek(h, 2, SEEK_SET), 2);
    char buf[4] = {};
    EXPECT_EQ(dos::read(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
    // Offsets from the end are added to the length, so -1 gives 21 - 1 = 20.
    EXPECT_EQ(dos::lseek(h, -1, SEEK_END), 20);
    EXPECT_EQ(dos::close(h), 0);
    EXPECT_EQ(test::read_file(name), std::string("0123456789") + std::string(10, '\0') + "X");

    h = dos::open(name, dos::WRONLY | dos::APPEND);
    ASSERT_GE(h, 0);
    // No seek comes before this write; APPEND puts the byte at the end, making 22.
    EXPECT_EQ(dos::write(h, "Y", 1), 1);
    dos::close(h);
    EXPECT_EQ(test::read_file(name).size(), 22u);
    // CREAT with EXCL insists on making a new file, so an existing one is refused.
    EXPECT_EQ(dos::open(name, dos::WRONLY | dos::CREAT | dos::EXCL), -1);
}

TEST(Streams, ModesWithAndWithoutTextFlag) {
    test::TempDir tmp;
    std::string name = (tmp / "s.txt").string();
    // All three modes empty the file first, so after the loop it holds a single "x" line for the
    // append to follow.
    for (const char* mode : {"wt", "w", "wb"}) {
        std::FILE* f = dos::fopen(name, mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs("x\n", f);
        std::fclose(f);
    }
    std::FILE* f = dos::fopen(name, "at");
    ASSERT_NE(f, nullptr);
    std::fputs("y\n", f);
    std::fclose(f);
    EXPECT_EQ(test::read_file(name), "x\ny\n");  // written with LF
    EXPECT_EQ(dos::fopen((tmp / "missing.txt").string(), "rt"), nullptr);
    // A null mode is answered with a null stream.
    EXPECT_EQ(dos::fopen(name, nullptr), nullptr);
}

TEST(WholeFiles, ReadWithinTheBoundOnly) {
    test::TempDir tmp;
    test::write_file(tmp / "four", "abcd");
    test::write_file(tmp / "five", "abcde");
    test::write_file(tmp / "empty", "");
    test::fs::create_directory(tmp / "dir");
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader
    // that did not refuse it would hang the test.
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        bool read;
        std::string bytes;
    } cases[] = {
        {"four", true, "abcd"},  // exactly the bound
        {"five", false, ""},     // one byte over it
        {"empty", true, ""},    {"missing", false, ""},
        {"dir", false, ""},     {"fifo", false, ""},  // refused, not waited on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leftover byte shows that the vector is emptied both on failure and for an empty
        // file. With a bound of 4, "abcd" is read whole, while five bytes are refused and not cut
        // short.
        std::vector<std::uint8_t> out = {'x'};
        EXPECT_EQ(dos::read_whole_file((tmp / c.name).string(), out, 4), c.read);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
    }
}

TEST(Rename, ReplacesAnExistingTarget) {
    test::TempDir tmp;
    test::write_file(tmp / "a.tmp", "new");
    test::write_file(tmp / "a.ini", "old");
    EXPECT_EQ(dos::rename((tmp / "a.tmp").string(), (tmp / "a.ini").string()), 0);
    EXPECT_EQ(test::read_file(tmp / "a.ini"), "new");
    // The first rename moved a.tmp away, so the second has no source and fails.
    EXPECT_EQ(dos::rename((tmp / "a.tmp").string(), (tmp / "b.ini").string()), -1);
}

}  // namespace
