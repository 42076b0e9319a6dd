// The access routines: magic tests, header fields and the positions they keep,
// object transfers, the position table and its bad slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"

namespace {

using test::Bytes;
using test::put32;

// A GOB of `size` bytes whose header says MASTERX = masterx, MASTERN = count.
Bytes gob_with(std::uint32_t masterx, std::uint32_t count, std::size_t size) {
    // No entries are handed over, so the count in the header need not match anything in the file.
    // That lets a test ask for counts that are too large or negative.
    return test::gob_layout(masterx, count, {}, size);
}

// Owns one open handle for the length of a scope, so it is also closed when a failed ASSERT leaves
// the test early. A failed open keeps a negative f, which the destructor skips.
struct Handle {
    explicit Handle(const test::fs::path& p, int flags = dos::RDWR | dos::BINARY)
        : f(dos::open(p.string(), flags)) {}
    ~Handle() {
        if (f >= 0) dos::close(f);
    }
    int f;
};

// Seeking 0 bytes from the current position moves nothing and returns the offset, so this can be
// asked between two calls without disturbing what they test.
long here(int f) {
    return dos::lseek(f, 0, SEEK_CUR);
}

TEST(Magic, FileStartsDecideGobAndLev) {
    // The first case gives its length, 8, because a string made from the bare literal would stop
    // at the first zero byte, after five. A GOB needs all four magic bytes, while the three
    // letters LEV are enough for a level, whatever follows them.
    struct Case {
        std::string bytes;
        int gob, lev;
    } cases[] = {
        {std::string("GOB\x0a\x08\0\0\0", 8), 1, 0},
        {"GOB\x0a", 1, 0},  // exactly the magic
        {"GOBS1234", 0, 0},
        {"GOB", 0, 0},
        {"gob\x0a", 0, 0},
        {"LEV 2.1\r\n", 0, 1},
        {"LEV1", 0, 1},
        {"LEV", 0, 1},
        {"LE", 0, 0},
        {"", 0, 0},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        test::write_file(dir / "f", c.bytes);
        EXPECT_EQ(dark::is_gob((dir / "f").string()), c.gob) << c.bytes;
        EXPECT_EQ(dark::is_lev((dir / "f").string()), c.lev) << c.bytes;
    }
    // A file that cannot be opened gives the same 0 as one with the wrong start, so callers cannot
    // tell the two apart by this answer.
    EXPECT_EQ(dark::is_gob((dir / "missing").string()), 0);
    EXPECT_EQ(dark::is_lev((dir / "missing").string()), 0);
}

TEST(Header, ReadsKeepThePosition) {
    test::TempDir dir;
    test::write_bytes(dir / "a.gob", gob_with(1000, 3, 1100));
    Handle h(dir / "a.gob", dos::RDONLY | dos::BINARY);
    ASSERT_GE(h.f, 0);
    // Position 17 is neither the header field at 4 nor anything in the index, so a getter that
    // failed to seek back would be noticed.
    dos::lseek(h.f, 17, SEEK_SET);
    // The result is where the first entry starts, not the raw header field: MASTERX 1000 plus the
    // 4 bytes of the count gives 1004.
    EXPECT_EQ(dark::get_master_index(h.f), 1004);
    EXPECT_EQ(here(h.f), 17);
    EXPECT_EQ(dark::get_master_entries(h.f), 3);
    EXPECT_EQ(here(h.f), 17);
    // Unlike the getters, the two seek routines are meant to leave the position moved.
    dark::seek_master_index(h.f);
    EXPECT_EQ(here(h.f), 1004);
    dark::seek_object(h.f, 9);
    EXPECT_EQ(here(h.f), 9);
}

TEST(Header, WritesLayTheFieldsLittleEndianAndKeepThePosition) {
    test::TempDir dir;
    // The 0xee filling makes a stray write visible, and 64 bytes leave room for a count at 0x28 to
    // 0x2b.
    test::write_bytes(dir / "n.gob", Bytes(64, 0xee));
    {
        // The inner scope closes the handle before the file is read back by name.
        Handle h(dir / "n.gob");
        ASSERT_GE(h.f, 0);
        dos::lseek(h.f, 30, SEEK_SET);
        dark::set_magic(h.f, dark::GOB_MAGIC);
        EXPECT_EQ(here(h.f), 30);
        // The index position has to be set first: set_master_entries is given no offset, and its
        // count lands at the 0x28 written here.
        dark::set_master_index(h.f, 0x28);
        EXPECT_EQ(here(h.f), 30);
        // Four different bytes show the order on disk, 04 03 02 01, which a value such as 3 would
        // show less fully.
        dark::set_master_entries(h.f, 0x01020304);
        EXPECT_EQ(here(h.f), 30);
        EXPECT_EQ(dark::get_master_entries(h.f), 0x01020304);
    }
    Bytes b = test::read_bytes(dir / "n.gob");
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{'G', 'O', 'B', 0x0a, 0x28, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 0x28, b.begin() + 0x2c), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(b[8], 0xee);  // nothing else touched
    EXPECT_EQ(b.size(), 64u);
}

TEST(Header, EmptyDirectoryAndDamagedCountsGiveBoundedWalks) {
    test::TempDir dir;
    // With MASTERX 8 the entries start at 8 + 4 = 12 and take 21 bytes each. The expected number
    // is the whole entries that fit, capped by the count: 41 bytes after 12 hold one, while 42 and
    // 43 hold two.
    struct Case {
        std::uint32_t masterx, count;
        std::size_t size;
        std::size_t entries;
    } cases[] = {
        {8, 0, 12, 0},                // MASTERN 0: nothing to read
        {8, 2, 12 + 42, 2},           // exact fit
        {8, 2, 12 + 41, 1},           // one byte short of the second entry
        {8, 2, 12 + 43, 2},           // one byte more than the two
        {8, 0x7fffffff, 12 + 42, 2},  // huge count: what the file holds
        {8, 0xffffffff, 12 + 42, 0},  // negative count
        {0x7ffffff0, 1, 40, 0},       // index outside the file
    };
    for (const Case& c : cases) {
        // An index outside the file cannot be laid out, so that case gets an ordinary empty GOB
        // and then has only the field at offset 4 overwritten.
        Bytes b =
            c.masterx < c.size ? gob_with(c.masterx, c.count, c.size) : gob_with(8, 0, c.size);
        if (c.masterx >= c.size) put32(b, 4, c.masterx);
        test::write_bytes(dir / "d.gob", b);
        Handle h(dir / "d.gob", dos::RDONLY | dos::BINARY);
        dark::Directory d;
        // A damaged count or index position is not a failure: the read still succeeds and only the
        // entry list gets shorter.
        ASSERT_TRUE(dark::read_directory(h.f, d));
        EXPECT_TRUE(d.magic_ok);
        EXPECT_EQ(d.entries.size(), c.entries) << c.count;
        // The bound worked out from the three numbers alone must agree with the number of entries
        // really read.
        EXPECT_EQ(dark::readable_entries(d.MASTERX, d.MASTERN, d.file_size),
                  static_cast<std::int32_t>(c.entries));
    }
}

TEST(Objects, TransfersAdvanceThePosition) {
    test::TempDir dir;
    test::write_bytes(dir / "o", Bytes(16, 0));
    Handle h(dir / "o");
    dark::seek_object(h.f, 4);
    const char data[] = "abcdef";
    // Six bytes written from offset 4 end at 10.
    EXPECT_EQ(dark::set_object(h.f, data, 6), 6);
    EXPECT_EQ(here(h.f), 10);
    dark::seek_object(h.f, 5);
    // Only three bytes are read into the four, so the last stays zero and ends the string.
    // Starting at 5 skips the "a", which gives "bcd" and position 8.
    char got[4] = {};
    EXPECT_EQ(dark::get_object(h.f, got, 3), 3);
    EXPECT_EQ(std::string(got), "bcd");
    EXPECT_EQ(here(h.f), 8);
    // A negative length counts as nothing to read: the result is 0, not an error, and the position
    // stays.
    EXPECT_EQ(dark::get_object(h.f, got, -5), 0);
    EXPECT_EQ(here(h.f), 8);
}

TEST(Positions, SavedSlotsComeBack) {
    test::TempDir dir;
    test::write_bytes(dir / "p", Bytes(300, 0));
    Handle h(dir / "p");
    dos::lseek(h.f, 123, SEEK_SET);
    dark::save_pos(h.f, 0);
    dos::lseek(h.f, 250, SEEK_SET);
    dark::save_pos(h.f, 99);
    // Moving to a third position first means that a restore which did nothing would leave 7 and
    // fail.
    dos::lseek(h.f, 7, SEEK_SET);
    dark::rest_pos(h.f, 0);
    EXPECT_EQ(here(h.f), 123);
    dark::rest_pos(h.f, 99);
    EXPECT_EQ(here(h.f), 250);
    // Restoring does not clear a slot, so both values are still in the table. Slots 0 and 99 are
    // its two ends.
    EXPECT_EQ(dark::POS[0], 123);
    EXPECT_EQ(dark::POS[99], 250);
}

TEST(Positions, BadSlotEndsTheProgramWith9999SeenAs15) {
    struct Case {
        const char* routine;
        const char* slot;
        // An exit status keeps only the low eight bits, and 9999 = 39 * 256 + 15, so 15 is what
        // the parent sees.
        int exit_code;
        std::string out;
    } cases[] = {
        {"save", "99", 0, "ok\n"},
        {"rest", "0", 0, "ok\n"},
        {"save", "100", 15, "\nsave_pos : POS number error. Aborting...\n"},
        {"save", "-1", 15, "\nsave_pos : POS number error. Aborting...\n"},
        {"rest", "100", 15, "\nrest_pos : POS number error. Aborting...\n"},
        {"rest", "-1", 15, "\nrest_pos : POS number error. Aborting...\n"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        // A bad slot ends the whole process, so the routine runs in a helper program and not
        // inside the test. The missing "ok" in the output shows that it never returned.
        auto r = test::run({DARK_POS_PROBE, c.routine, c.slot, (dir / "f").string()});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.routine << " " << c.slot;
        EXPECT_EQ(r.out, c.out) << c.routine << " " << c.slot;
    }
}

TEST(Records, IndexEntriesAreTwentyOneBytesLittleEndian) {
    dark::GOB_INDEX_ENTRY e;
    e.IX = 0x11223344;
    // A negative length shows that the sign survives: -2 is stored as fe ff ff ff and decodes to
    // -2 again.
    e.LEN = -2;
    std::string name = "JEDI.LVL";
    // Only eight of the 13 name bytes are set. The zeros expected after them rely on a new entry
    // starting with a cleared NAME.
    std::copy(name.begin(), name.end(), e.NAME.begin());
    unsigned char bytes[dark::GOB_INDEX_ENTRY_SIZE];
    dark::encode(e, bytes);
    Bytes expect = {0x44, 0x33, 0x22, 0x11, 0xfe, 0xff, 0xff, 0xff, 'J', 'E', 'D',
                    'I',  '.',  'L',  'V',  'L',  0,    0,    0,    0,   0};
    EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), expect);
    dark::GOB_INDEX_ENTRY back;
    dark::decode(bytes, back);
    EXPECT_EQ(back.IX, e.IX);
    EXPECT_EQ(back.LEN, -2);
    EXPECT_EQ(dark::entry_name(back), "JEDI.LVL");
}

}  // namespace
