// Copying entries out of an archive: block boundaries, empty entries, the
// first of two equal names, and existing files replaced as a whole.
#include <gtest/gtest.h>

#include <cstdio>

#include "brelk/extract.hpp"
#include "brelk/state.hpp"
#include "tests/brelk/install.hpp"

namespace brelk_test {
namespace {

// Each case extracts from a small archive built in a temporary directory and compares the file
// left in SPRITES with the entry's bytes. SetUp points the global sprites_gob at that archive and
// makes the directory current, since the tests pass SPRITES as a relative path.
class Extract : public testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::create_directory(tmp_ / "SPRITES");
        write_gob(tmp_ / "sprites.gob", entries_);
        std::snprintf(sprites_gob, GOB_PATH_SIZE, "%s", (tmp_ / "sprites.gob").c_str());
        fs::current_path(tmp_.path());
    }
    // Leaves the temporary directory before tmp_ is destroyed.
    void TearDown() override { fs::current_path(old_); }

    test::TempDir tmp_;
    fs::path old_;
    // With 32768-byte blocks, BLOCK.WAX fills exactly one and MORE.WAX takes two plus a single
    // byte.
    Entries entries_ = {{"EMPTY.WAX", {}},
                        {"BLOCK.WAX", pattern(32768, 1)},
                        {"MORE.WAX", pattern(65537, 2)},
                        {"TWICE.WAX", pattern(10, 3)},
                        {"TWICE.WAX", pattern(20, 4)},
                        {"SMALL.WAX", pattern(3, 5)}};
};

TEST_F(Extract, CopiesEachEntryByteForByte) {
    for (const char* name : {"EMPTY.WAX", "BLOCK.WAX", "MORE.WAX", "SMALL.WAX"}) {
        EXPECT_EQ(extract_a_file("SPRITES", name), 0) << name;
        // An empty entry must still create its file, which comparing bytes alone might not prove.
        EXPECT_TRUE(fs::exists(tmp_ / "SPRITES" / name)) << name;
        EXPECT_EQ(test::read_bytes(tmp_ / "SPRITES" / name), entry(entries_, name)) << name;
    }
}

TEST_F(Extract, FirstOfTwoEqualNamesWins) {
    EXPECT_EQ(extract_a_file("SPRITES", "TWICE.WAX"), 0);
    EXPECT_EQ(test::read_bytes(tmp_ / "SPRITES" / "TWICE.WAX"), pattern(10, 3));
}

TEST_F(Extract, ReplacesALongerFile) {
    // Without truncation, 997 of these bytes would remain after the 3 new ones.
    test::write_file(tmp_ / "SPRITES" / "SMALL.WAX", std::string(1000, 'x'));
    EXPECT_EQ(extract_a_file("SPRITES", "SMALL.WAX"), 0);
    EXPECT_EQ(test::read_bytes(tmp_ / "SPRITES" / "SMALL.WAX"), pattern(3, 5));
}

}  // namespace
}  // namespace brelk_test
