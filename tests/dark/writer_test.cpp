// The archive writer: what it writes reads back, and an unfinished or failed
// archive never appears under its final name.
#include <gtest/gtest.h>

#include <string>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "tests/support/support.hpp"

namespace {

TEST(ArchiveWriter, WrittenArchiveReadsBack) {
    test::TempDir dir;
    test::write_file(dir / "one", "first");
    // An empty file still has to get an entry of its own, with length 0.
    test::write_file(dir / "two", "");
    {
        // The writer is gone before the result is examined, so the checks see only what it left on
        // disk.
        dark::ArchiveWriter w;
        ASSERT_TRUE(w.begin((dir / "x.gob").string())) << w.error();
        for (const char* name : {"one", "two"}) {
            // The caller opens and closes the source handle around each add.
            int h = dos::open((dir / name).string(), dos::RDONLY | dos::BINARY);
            std::int32_t length = -1;
            ASSERT_TRUE(w.add(dark::upper_name(name), h, length)) << w.error();
            dos::close(h);
        }
        ASSERT_TRUE(w.finish()) << w.error();
        // Only object data is counted, 5 + 0 bytes, without header or index.
        EXPECT_EQ(w.total_bytes(), 5);
    }
    // The temporary sits beside the target under a dotted name, and no trace of it may remain
    // after finish.
    EXPECT_FALSE(test::fs::exists(dir / ".x.gob.brelk-tmp"));
    EXPECT_EQ(dark::is_gob((dir / "x.gob").string()), 1);
    int f = dos::open((dir / "x.gob").string(), dos::RDONLY | dos::BINARY);
    dark::Directory d;
    ASSERT_TRUE(dark::read_directory(f, d));
    ASSERT_EQ(d.entries.size(), 2u);
    // Magic and index field take 8 bytes and the data 5, so the index starts at 13 and the first
    // object at 8.
    EXPECT_EQ(d.MASTERX, 8 + 5);
    EXPECT_EQ(dark::get_master_entries(f), 2);
    EXPECT_EQ(dark::entry_name(d.entries[0]), "ONE");
    EXPECT_EQ(d.entries[0].IX, 8);
    EXPECT_EQ(d.entries[0].LEN, 5);
    EXPECT_EQ(dark::entry_name(d.entries[1]), "TWO");
    EXPECT_EQ(d.entries[1].LEN, 0);
    // The parts add up to 8 + 5 + 4 + 42 = 59 bytes, so there is no padding between them.
    EXPECT_EQ(d.file_size, 8 + 5 + 4 + 2 * 21);
    dos::close(f);
}

TEST(ArchiveWriter, UnfinishedOrFailedArchiveLeavesTheOldOneAndNoTemporary) {
    test::TempDir dir;
    test::write_file(dir / "x.gob", "old archive");
    test::write_file(dir / "data", "data");
    {
        dark::ArchiveWriter w;
        ASSERT_TRUE(w.begin((dir / "x.gob").string()));
        int h = dos::open((dir / "data").string(), dos::RDONLY | dos::BINARY);
        std::int32_t length = 0;
        ASSERT_TRUE(w.add("DATA", h, length));
        dos::close(h);
        // Until finish, the data goes to the temporary while the old archive stays in place.
        // Destroying the writer without finish must remove it.
        EXPECT_TRUE(test::fs::exists(dir / ".x.gob.brelk-tmp"));
        // Dropped before finish.
    }
    {
        dark::ArchiveWriter w;
        ASSERT_TRUE(w.begin((dir / "x.gob").string()));
        std::int32_t length = 0;
        // Thirteen characters would fill the name field and leave no byte for its terminator.
        EXPECT_FALSE(w.add("THIRTEENCHARS", 0, length));  // name too long for an entry
        // One refused add spoils the whole archive: finish also fails, and the reason can still be
        // asked for afterwards.
        EXPECT_FALSE(w.finish());
        EXPECT_FALSE(w.error().empty());
    }
    // Checked after both writers are destroyed, since that is when a dropped archive is cleaned
    // up.
    EXPECT_EQ(test::read_file(dir / "x.gob"), "old archive");
    EXPECT_FALSE(test::fs::exists(dir / ".x.gob.brelk-tmp"));

    dark::ArchiveWriter w;
    // A directory that does not exist is reported by begin itself, before any object is added.
    EXPECT_FALSE(w.begin((dir / "no-such-dir" / "x.gob").string()));
    EXPECT_FALSE(w.error().empty());
}

}  // namespace
