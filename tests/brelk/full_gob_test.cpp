// The full GOB menu of the built brelk: whole archives into gobdata, their
// rebuilding, descriptions and lists.
#include <gtest/gtest.h>

#include <set>

#include "tests/brelk/install.hpp"

namespace brelk_test {
namespace {

// Each test builds an installation, drives the program with a script of keys, and then checks
// three things: the DOS commands it issued, the files left on disk, and what the pager or editor
// was given. Commands are compared in full and in order where the sequence matters, since later
// ones work on files made by earlier ones. Directory contents are compared as whole sets, so a
// leftover file fails a test as surely as a missing one.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Drops the first command, which belongs to starting up and not to the menu action under test. An
// empty list stays empty, so the comparison fails cleanly instead of erasing past the end.
std::vector<std::string> after_startup(std::vector<std::string> lines) {
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
}

TEST(FullGobMenu, ExtractsAWholeArchive) {
    Install in;
    auto r = in.run("f x {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string gob = "C:\\DARK\\dark.gob";
    std::string home = "cd " + in.brelk().string();
    // The order carries the work: the old directory is deleted before it is made again, the batch
    // and the extractor are put inside, and the batch runs from there so that entries land in it.
    // Both helpers are deleted before the return home.
    EXPECT_EQ(
        after_startup(in.commands()),
        (std::vector<std::string>{
            "arclist " + gob + " /s > gobx$$$.bat", "arclist " + gob + " /r > gobdata\\dark.goM",
            "deltree /Y gobdata\\dark.goX > NUL", "md gobdata\\dark.goX > NUL",
            "move gobx$$$.bat gobdata\\dark.goX > NUL", "copy pullfile.exe gobdata\\dark.goX > NUL",
            "cd gobdata\\dark.goX > NUL", "gobx$$$.bat > NUL", "del gobx$$$.bat > NUL",
            "del pullfile.exe > NUL", home}));
    // The list, one entry a line in directory order, and every entry.
    std::string list;
    std::set<std::string> names;
    for (const auto& [name, data] : dark_entries()) {
        list += name + "\n";
        names.insert(name);
        EXPECT_EQ(test::read_bytes(in.brelk() / "gobdata" / "DARK.GOX" / name), data) << name;
    }
    EXPECT_EQ(test::read_file(in.brelk() / "gobdata" / "DARK.GOM"), list);
    // Equal sets also prove that the batch and the copied extractor are gone from the directory.
    EXPECT_EQ(names_in(in.brelk() / "gobdata" / "DARK.GOX"), names);
    EXPECT_FALSE(fs::exists(in.brelk() / "gobx$$$.bat"));
    EXPECT_TRUE(fs::exists(in.brelk() / "pullfile"));
}

TEST(FullGobMenu, SecondExtractionReplacesTheFirst) {
    Install in;
    ASSERT_EQ(in.run("f x {Down} {Enter} {Esc} {Esc} {Esc}").exit_code, 0);
    // A file that is in no archive, to show that the old directory is removed and not merely
    // written over.
    test::write_file(in.brelk() / "gobdata" / "TEXTURES.GOX" / "EDITED.BM", "mine");
    write_gob(in.game() / "textures.gob", {{"NEW.BM", pattern(99, 70)}});
    auto r = in.run("f x {Down} {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(names_in(in.brelk() / "gobdata" / "TEXTURES.GOX"), (std::set<std::string>{"NEW.BM"}));
    EXPECT_EQ(test::read_file(in.brelk() / "gobdata" / "TEXTURES.GOM"), "NEW.BM\n");
    EXPECT_EQ(names_in(in.brelk() / "gobdata"),
              (std::set<std::string>{"TEXTURES.GOM", "TEXTURES.GOX"}));
}

TEST(FullGobMenu, ExtractionWithoutGobdataLeavesBrelksDirectoryAlone) {
    Install in;
    fs::remove_all(in.brelk() / "gobdata");
    std::set<std::string> before = names_in(in.brelk());
    auto r = in.run("f x {Down} {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // No .GOX directory to enter: the batch is not run there, pullfile stays,
    // and the stray batch is removed.
    std::set<std::string> after = names_in(in.brelk());
    // The run itself leaves this file, which was not there when the first listing was taken.
    after.erase("brelk.run");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::exists(in.brelk() / "pullfile"));
    // An entry of the archive chosen here; it would appear if the batch had run in the program's
    // own directory.
    EXPECT_FALSE(fs::exists(in.brelk() / "AWALL.BM"));
}

TEST(FullGobMenu, ArchiveOnTheCdGivesTheSameNames) {
    Install in;
    fs::rename(in.game() / "sprites.gob", in.cd() / "sprites.gob");
    // Gives the drive letter that the expected command must use for the archive.
    test::write_file(in.game() / "drive.cd", "E");
    auto r = in.run("f x {Down} {Down} {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // Index 0 is the startup command and 1 writes the batch, so 2 is the one that writes the list.
    // Its output name comes from the archive's name alone, without the drive or directory.
    EXPECT_EQ(in.commands().at(2), "arclist E:\\dark\\sprites.gob /r > gobdata\\sprites.goM");
    EXPECT_EQ(names_in(in.brelk() / "gobdata"),
              (std::set<std::string>{"SPRITES.GOM", "SPRITES.GOX"}));
    EXPECT_EQ(names_in(in.brelk() / "gobdata" / "SPRITES.GOX"),
              (std::set<std::string>{"OFFCFIN.WAX"}));
}

TEST(FullGobMenu, MakeRebuildsAnArchiveAndShowsTheReport) {
    Install in;
    // The rebuild works from the .GOM list and the extracted entries, so an extraction has to come
    // first.
    ASSERT_EQ(in.run("f x {Enter} {Esc} {Esc} {Esc}").exit_code, 0);
    auto r = in.run("f m {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(
        after_startup(in.commands()),
        (std::vector<std::string>{"dir /B gobdata\\*.gom | sort > temp\\goms.$$$",
                                  "arcbuild gobdata\\DARK.GOM > arcbuild.log", "pager arcbuild.log",
                                  "cd " + in.brelk().string(), "del temp\\goms.$$$ > NUL"}));
    // The archive is rebuilt; the pager got the report.
    std::string report = test::read_file(in.brelk() / "arcbuild.log");
    EXPECT_NE(report.find("JEDI.LVL"), std::string::npos) << report;
    std::string rec = in.record();
    // rfind with position 0 can match only at the start, so this tests that the record begins with
    // the pager's run.
    EXPECT_EQ(rec.rfind("run pager\ncwd " + in.brelk().string() + "\n", 0), 0u) << rec;
    EXPECT_NE(rec.find("\nfile " + report), std::string::npos) << rec;
    EXPECT_EQ(test::read_file(in.brelk() / "gobdata" / "DARK.GOB").substr(0, 4), "GOB\n");
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "goms.$$$"));
}

TEST(FullGobMenu, InfoShowsTheDescriptionInThePager) {
    Install in;
    auto r = in.run("f i {Down} {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string rec = in.record();
    EXPECT_EQ(rec.rfind("run pager\n", 0), 0u) << rec;
    for (const char* name : {"ZWALL.BM", "AWALL.BM", "MWALL.BM", "textures.gob"})
        EXPECT_NE(rec.find(name), std::string::npos) << name;
    // The temporary description is deleted after the pager returns, never before, or there would
    // be nothing to show.
    EXPECT_EQ(after_startup(in.commands()),
              (std::vector<std::string>{"arclist C:\\DARK\\textures.gob > temp\\arclist.$$$",
                                        "pager temp\\arclist.$$$", "del temp\\arclist.$$$ > NUL",
                                        "cd " + in.brelk().string()}));
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "arclist.$$$"));
}

TEST(FullGobMenu, EditOpensTheListInTheEditorAndPicksAgain) {
    Install in;
    test::write_file(in.brelk() / "gobdata" / "SOUNDS.GOM", "BOOM.VOC\n");
    test::write_file(in.brelk() / "gobdata" / "DARK.GOM", "JEDI.LVL\n");
    // The lists are sorted, so Down moves from DARK to SOUNDS. When the editor returns, the choice
    // is offered again from the top, and the second Enter opens DARK.
    auto r = in.run("f e {Down} {Enter} {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::string home = "cd " + in.brelk().string();
    // The list of names is made once for both picks, and deleted when the menu is left.
    EXPECT_EQ(after_startup(in.commands()),
              (std::vector<std::string>{
                  "dir /B gobdata\\*.gom | sort > temp\\goms.$$$", "editor gobdata\\SOUNDS.GOM",
                  home, "editor gobdata\\DARK.GOM", home, "del temp\\goms.$$$ > NUL"}));
    EXPECT_NE(in.record().find("file BOOM.VOC\n"), std::string::npos) << in.record();
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "goms.$$$"));
}

}  // namespace
}  // namespace brelk_test
