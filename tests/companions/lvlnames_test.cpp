// lvlnames: one line a level, the base name and a blank first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"

namespace {

using gobtest::tool;

// The empty line and the # line do not use up the count of 4, so the fourth level is "Eight Chars"
// and the one after it is ignored. The title "Nar Shaddaa, the moon" contains a comma: base name
// and path are the last two fields, and all before them is title.
TEST(Lvlnames, OneLineALevelStartingWithTheBaseName) {
    test::TempDir dir;
    test::write_file(dir / "dark" / "jedi.lvl",
                     "LVL 1.1\r\n"
                     "LEVELS 4\r\n"
                     "Far Outpost, OUTPOST, L:\\LEVELS\\\r\n"
                     "\r\n"
                     "# the second mission\r\n"
                     "Ridge: Tak Base,RIDGE,L:\\LEVELS\\\r\n"
                     "Nar Shaddaa, the moon, NARSHADA, L:\\LEVELS\\\r\n"
                     "Eight Chars, ABCDEFGH, L:\\LEVELS\\\r\n"
                     "After the count, EXTRA, L:\\LEVELS\\\r\n");
    auto r = tool("lvlnames", {"dark\\jedi.lvl"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The base name is padded to 8 characters and a blank follows: OUTPOST, with 7 letters, gets
    // two blanks, NARSHADA just one.
    const std::vector<std::string> expect = {
        "OUTPOST  Far Outpost",
        "RIDGE    Ridge: Tak Base",
        "NARSHADA Nar Shaddaa, the moon",
        "ABCDEFGH Eight Chars",
    };
    EXPECT_EQ(gobtest::lines(r.out), expect);
    for (const std::string& line : gobtest::lines(r.out)) {
        // As BRELK cuts it: the first word, ended by a blank within 9 characters.
        std::string::size_type blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos);
        // The position of the first blank equals the length of the base name, 1 to 8.
        EXPECT_LE(blank, 8u);
        EXPECT_GE(blank, 1u);
    }
}

TEST(Lvlnames, DamagedListsAreReported) {
    struct Case {
        const char* what;
        std::string list;
        // A bad level is left out, but the good ones around it are still printed.
        std::vector<std::string> out;
        // Part of the message. Levels are numbered from 1, and a negative count is reported like a
        // missing LEVELS line.
        std::string err;
    } cases[] = {
        {"no LEVELS line", "Far Outpost, OUTPOST, L:\\\n", {}, "no \"LEVELS n\" line"},
        {"fewer levels than announced",
         "LEVELS 3\nFar Outpost, OUTPOST, L:\\\n",
         {"OUTPOST  Far Outpost"},
         "3 levels announced, 1 found"},
        {"base name too long",
         "LEVELS 2\nA, NINECHARS, L:\\\nB, OK, L:\\\n",
         {"OK       B"},
         "\"NINECHARS\" is no base name"},
        {"blank in the base name", "LEVELS 1\nA, TWO WORDS, L:\\\n", {}, "\"TWO WORDS\""},
        {"too few fields",
         "LEVELS 2\nJust a title\nB, OK, L:\\\n",
         {"OK       B"},
         "level 1: no title, base name and path"},
        {"negative count", "LEVELS -2\nA, X, L:\\\n", {}, "no \"LEVELS n\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_file(dir / "JEDI.LVL", c.list);
        auto r = tool("lvlnames", {"JEDI.LVL"}, dir.path());
        // Exit code 3 even when some levels were printed.
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_EQ(gobtest::lines(r.out), c.out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A list that cannot be opened gives 2 instead.
    test::TempDir dir;
    auto r = tool("lvlnames", {"none.lvl"}, dir.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("cannot open none.lvl"), std::string::npos);
}

}  // namespace
