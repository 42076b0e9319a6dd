// The front end's full extraction and rebuild, as its command lines run them
// through our own command interpreter: the batch that arclist /s writes runs
// pullfile in the .GOX directory, and arcbuild rebuilds from the .GOM list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/dos/system.hpp"
#include "tests/companions/gob_bytes.hpp"
#include "tests/support/support.hpp"

namespace {

using gobtest::Bytes;

test::fs::path find_ci(const test::fs::path& dir, const std::string& name) {
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& e : test::fs::directory_iterator(dir))
        if (upper(e.path().filename().string()) == upper(name)) return e.path();
    return {};
}

int run_command(const std::string& line) {
    return dos::system(line.c_str());
}

TEST(FullExtract, BatchFromArclistRunsInOurInterpreterAndArcbuildRebuilds) {
    test::TempDir dir;  // the front end's own directory, with the tools beside it
    for (const char* tool : {"arclist", "pullfile", "arcbuild"})
        test::fs::copy_file(test::program(tool), dir / tool);
    test::fs::create_directory(dir / "gobdata");

    const std::size_t data_at = 8 + 4 + 4 * 21;
    Bytes b = gobtest::layout(8, 4,
                              {{data_at, 5, "JEDI.LVL"},
                               {data_at + 5, 3, "OUTPOST.O"},
                               {data_at + 8, 0, "EMPTY.TXT"},
                               {data_at + 5, 3, "JEDI.LVL"}});
    gobtest::place(b, data_at, "levelobj");
    test::write_bytes(dir / "game" / "dark.gob", b);
    const std::string gob = (dir / "game" / "dark.gob").string();

    const test::fs::path before = test::fs::current_path();
    ASSERT_TRUE(dos::chdir(dir.path().string()));
    run_command("arclist " + gob + " /s > gobx$$$.bat");
    run_command("arclist " + gob + " /r > gobdata\\dark.goM");
    run_command("deltree /Y gobdata\\dark.goX > NUL");
    run_command("md gobdata\\dark.goX > NUL");
    run_command("move gobx$$$.bat gobdata\\dark.goX > NUL");
    run_command("copy pullfile.exe gobdata\\dark.goX > NUL");
    run_command("cd gobdata\\dark.goX > NUL");
    int extracted = run_command("gobx$$$.bat > NUL");
    run_command("del gobx$$$.bat > NUL");
    run_command("del pullfile.exe > NUL");
    ASSERT_TRUE(dos::chdir(dir.path().string()));
    int rebuilt = run_command("arcbuild gobdata\\dark.goM > arcbuild.log");
    test::fs::current_path(before);

    EXPECT_EQ(extracted, 0);
    EXPECT_EQ(rebuilt, 0) << test::read_file(dir / "arcbuild.log");
    test::fs::path gox = find_ci(dir / "gobdata", "dark.goX");
    ASSERT_FALSE(gox.empty());
    std::vector<std::string> files;
    for (const auto& e : test::fs::directory_iterator(gox)) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"EMPTY.TXT", "JEDI.LVL", "OUTPOST.O"}));
    EXPECT_EQ(test::read_file(gox / "JEDI.LVL"), "level");  // the first of the two
    EXPECT_EQ(test::read_file(gox / "OUTPOST.O"), "obj");

    test::fs::path archive = find_ci(dir / "gobdata", "dark.goB");
    ASSERT_FALSE(archive.empty());
    auto entries = gobtest::read_all(test::read_bytes(archive));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "JEDI.LVL");
    EXPECT_EQ(entries[0].data, (Bytes{'l', 'e', 'v', 'e', 'l'}));
    EXPECT_EQ(entries[1].name, "OUTPOST.O");
    EXPECT_EQ(entries[2].name, "EMPTY.TXT");
    EXPECT_TRUE(entries[2].data.empty());
    std::string log = test::read_file(dir / "arcbuild.log");
    EXPECT_NE(log.find("JEDI.LVL listed again, left out"), std::string::npos) << log;
    EXPECT_NE(log.find("3 entries"), std::string::npos) << log;
}

}  // namespace
