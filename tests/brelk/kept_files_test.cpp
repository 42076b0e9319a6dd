// What the menus replace or delete is kept in BRELK's backup folder: the
// user's edits of extracted files, and a whole .GOX directory.
#include <gtest/gtest.h>

#include <set>

#include "tests/brelk/install.hpp"
#include "tests/support/kept.hpp"

namespace brelk_test {
namespace {

TEST(KeptFiles, EditedFilesSurviveTheirExtractionAndUnchangedOnesKeepNothing) {
    Install in;
    const std::string level = "g j l {Down} {Enter} {Esc} {Esc}", messages = "g j T {Esc} {Esc}";
    ASSERT_EQ(in.run(level).exit_code, 0);
    ASSERT_EQ(in.run(messages).exit_code, 0);
    const fs::path backup = in.brelk() / "backup";
    EXPECT_EQ(test::kept_paths(backup), std::multiset<std::string>{});

    // The user edits two of them; extracting again replaces both.
    const std::string inf = "LEVELNAME RIDGE\r\nmy own elevator\r\n", msg = "MSG 1.0\r\nmine\r\n";
    test::write_file(in.brelk() / "dark" / "RIDGE.INF", inf);
    test::write_file(in.brelk() / "dark" / "TEXT.MSG", msg);
    for (const std::string& keys : {level, messages}) {
        auto r = in.run(keys);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    EXPECT_EQ(test::read_bytes(in.brelk() / "dark" / "RIDGE.INF"),
              entry(dark_entries(), "RIDGE.INF"));
    EXPECT_EQ(test::read_bytes(in.brelk() / "dark" / "TEXT.MSG"),
              entry(dark_entries(), "TEXT.MSG"));
    EXPECT_EQ(test::kept_versions(backup, "dark/RIDGE.INF"), std::vector<std::string>{inf});
    EXPECT_EQ(test::kept_versions(backup, "dark/TEXT.MSG"), std::vector<std::string>{msg});
    // Nothing else: the other files were the archive's already, and the
    // level list in temp is the menu's own.
    const std::multiset<std::string> kept{"dark/RIDGE.INF", "dark/TEXT.MSG"};
    EXPECT_EQ(test::kept_paths(backup), kept);

    // The same extractions again change nothing and keep nothing.
    ASSERT_EQ(in.run(level).exit_code, 0);
    ASSERT_EQ(in.run(messages).exit_code, 0);
    EXPECT_EQ(test::kept_paths(backup), kept);
}

TEST(KeptFiles, AFullExtractionKeepsTheOldDirectoryWithTheUsersFiles) {
    Install in;
    const std::string extract = "f x {Enter} {Esc} {Esc} {Esc}";
    ASSERT_EQ(in.run(extract).exit_code, 0);
    const fs::path gox = in.brelk() / "gobdata" / "DARK.GOX", backup = in.brelk() / "backup";
    test::write_file(gox / "MINE.LEV", "a level of my own");
    test::write_file(gox / "JEDI.LVL", "LEVELS 1\r\nMine, MINE, L:\\MINE\\\r\n");
    auto r = in.run(extract);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    std::set<std::string> names;
    std::multiset<std::string> kept{"gobdata/DARK.GOX/MINE.LEV"};
    for (const auto& [name, data] : dark_entries()) {
        EXPECT_EQ(test::read_bytes(gox / name), data) << name;
        names.insert(name);
        kept.insert("gobdata/DARK.GOX/" + name);
    }
    std::set<std::string> now;
    for (const auto& e : fs::directory_iterator(gox)) now.insert(e.path().filename().string());
    EXPECT_EQ(now, names);
    EXPECT_EQ(test::kept_versions(backup, "gobdata/DARK.GOX/MINE.LEV"),
              std::vector<std::string>{"a level of my own"});
    EXPECT_EQ(test::kept_versions(backup, "gobdata/DARK.GOX/JEDI.LVL"),
              std::vector<std::string>{"LEVELS 1\r\nMine, MINE, L:\\MINE\\\r\n"});
    // The old tree alone: not the batch, the copied extractor, the lists
    // or the unchanged .GOM.
    EXPECT_EQ(test::kept_paths(backup), kept);
}

}  // namespace
}  // namespace brelk_test
