// The front end's full extraction and rebuild, as its command lines run them
// through our own command interpreter: the batch that arclist /s writes runs
// pullfile in the .GOX directory, and arcbuild rebuilds from the .GOM list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/dos/system.hpp"
#include "tests/companions/tool_run.hpp"
#include "tests/support/hostile.hpp"
#include "tests/support/support.hpp"

namespace {

using test::Bytes;

using test::find_ci;

int run_command(const std::string& line) {
    return dos::system(line.c_str());
}

int last_rebuild = -1;

// The front end's command lines of a full extraction of gob in dir, then its
// rebuild; returns the batch's result, the rebuild's in last_rebuild.
int extract_and_rebuild(const test::fs::path& dir, const std::string& gob) {
    const test::fs::path before = test::fs::current_path();
    EXPECT_TRUE(dos::chdir(dir.string()));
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
    EXPECT_TRUE(dos::chdir(dir.string()));
    last_rebuild = run_command("arcbuild gobdata\\dark.goM > arcbuild.log");
    test::fs::current_path(before);
    return extracted;
}

TEST(FullExtract, BatchFromArclistRunsInOurInterpreterAndArcbuildRebuilds) {
    test::TempDir dir;  // the front end's own directory, with the tools beside it
    for (const char* tool : {"arclist", "pullfile", "arcbuild"})
        test::fs::copy_file(test::program(tool), dir / tool);
    test::fs::create_directory(dir / "gobdata");

    const std::size_t data_at = 8 + 4 + 4 * 21;
    Bytes b = test::gob_layout(8, 4,
                               {{data_at, 5, "JEDI.LVL"},
                                {data_at + 5, 3, "OUTPOST.O"},
                                {data_at + 8, 0, "EMPTY.TXT"},
                                {data_at + 5, 3, "JEDI.LVL"}});
    test::place(b, data_at, "levelobj");
    test::write_bytes(dir / "game" / "dark.gob", b);
    const std::string gob = (dir / "game" / "dark.gob").string();

    int extracted = extract_and_rebuild(dir.path(), gob);
    int rebuilt = last_rebuild;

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
    auto entries = test::read_gob(test::read_bytes(archive));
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

namespace {

// A hostile archive, small and with two batch lines of pullfile: no entry
// runs a command, nothing lands outside the .GOX directory, and every
// harmless entry is extracted and rebuilt.
TEST(FullExtract, AHostileArchiveRunsNothingOfItsOwnAndLosesNoHarmlessEntry) {
    for (std::size_t ordinary : {std::size_t{40}, std::size_t{6000}}) {
        SCOPED_TRACE(ordinary);
        test::TempDir root;
        const test::fs::path dir = root / "brelk";
        test::fs::create_directories(dir / "gobdata");
        for (const char* tool : {"arclist", "pullfile", "arcbuild"})
            test::fs::copy_file(test::program(tool), dir / tool);
        test::HostileArchive hostile = test::hostile_archive(ordinary);
        test::write_gob(root / "game" / "dark.gob", hostile.entries);
        auto outside_before = test::snapshot(root.path());

        int extracted = extract_and_rebuild(dir, (root / "game" / "dark.gob").string());

        EXPECT_EQ(extracted, 0);  // pullfile was asked for no name it refuses
        EXPECT_EQ(test::payload_traces(root.path()), std::vector<test::fs::path>{});
        auto after = test::snapshot(root.path());
        std::map<std::string, std::string> extracted_files, outside_after;
        for (auto& [rel, data] : after) {
            if (rel.rfind("brelk/gobdata/", 0) == 0) {
                std::string name = rel.substr(std::string("brelk/gobdata/").size());
                if (name.rfind("DARK.GOX/", 0) == 0) extracted_files[name.substr(9)] = data;
            } else if (rel != "brelk/arcbuild.log") {
                outside_after[rel] = data;
            }
        }
        EXPECT_EQ(outside_after, outside_before);
        EXPECT_EQ(extracted_files.size(), hostile.harmless.size());
        EXPECT_TRUE(extracted_files == hostile.harmless);
        // The list names the entries left out of the extraction, so the
        // rebuild finds them missing and writes no archive.
        EXPECT_NE(last_rebuild, 0);
        EXPECT_NE(test::read_file(dir / "arcbuild.log").find("No archive written"),
                  std::string::npos);
    }
}

}  // namespace
