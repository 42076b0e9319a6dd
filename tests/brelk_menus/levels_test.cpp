// The Levels menu through the built brelk: the entries hidden until a level
// is chosen, choosing a level, the editor and pager gates, the map editor,
// and the two ways of testing a level in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "tests/brelk_menus/fixture.hpp"
#include "tests/support/level_test_lines.hpp"

namespace menus_test {
namespace {

// Opens the Levels menu and takes the first level in the list, OUTPOST. These are keys 0 to 2, so
// whatever a test appends starts at key 3, which matters for shot_before. The final space
// separates the next key.
const std::string kChoose = "l c {Enter} ";

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The commands that open a file or run a program for the user, in order.
std::vector<std::string> user_commands(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // The space in each prefix means that a command counts only when something follows the
    // program's name. No line can match two prefixes, so none is added twice.
    for (const auto& l : lines)
        for (const char* p : {"editor ", "pager ", "geoedit "})
            if (l.rfind(p, 0) == 0) out.push_back(l);
    return out;
}

// The first run opens just the shell and gives the commands to compare with. The second also
// presses the keys of the hidden entries, so an equal command list proves that they did nothing.
TEST(LevelsMenu, EntriesNeedingALevelAreHiddenAndDoNothingBeforeOneIsChosen) {
    Brelk b;
    ASSERT_EQ(b.run("l z {Esc} {Esc}").exit_code, 0);
    const std::vector<std::string> baseline = b.commands();
    ASSERT_FALSE(baseline.empty());

    // Lower and upper case alike; Z still opens the shell (COMSPEC, the pager here).
    test::RunResult r = b.run("l i g L m o p t I T x z {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(b.commands(), baseline);
    std::vector<Record> records = b.records();
    // The single record comes from z. The pager without an argument is the shell, whereas opening
    // a file would pass its name.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "pager");
    EXPECT_TRUE(records[0].args.empty());

    // Key 0 is the l that opens the menu and key 11 is z, so these shots show the menu before and
    // after each key that must do nothing.
    for (std::size_t key = 1; key <= 11; ++key) {
        std::optional<test::Image> shot = b.shot_before(key);
        ASSERT_TRUE(shot) << key;
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 8, "     BRELK Levels MENU", MENU_FORE));
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 50, " [C].  CHOOSE LEVEL !!", MENU_FORE));
        // Lines [I] to [T] are drawn in the box's fill colour.
        EXPECT_TRUE(all_colour(*shot, OUT_X, OUT_Y + 65, OUT_X + 8 * 23, OUT_Y + 162, MENU_BACK))
            << key;
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 173, " [Z].  OS Shell", MENU_FORE));
    }
}

// The LEV file alone decides whether anything is extracted. When it is there, the other five files
// stay missing and the user's edits survive.
TEST(LevelsMenu, ChoosingALevelExtractsItsFilesOnlyWhenItsLevIsMissing) {
    const Entries level = outpost_entries();
    for (bool lev_present : {false, true}) {
        SCOPED_TRACE(lev_present ? "LEV present" : "LEV missing");
        Brelk b;
        if (lev_present) test::write_file(b.brelk() / "dark" / "OUTPOST.LEV", "my own edits");
        ASSERT_EQ(b.run(kChoose + "{Esc} {Esc}").exit_code, 0);

        std::vector<std::string> log = b.commands();
        EXPECT_EQ(lines_from(log, "lvlnames dark\\jedi.lvl > temp\\levels.$$$", 1).size(), 1u);
        EXPECT_EQ(lines_from(log, "del temp\\levels.$$$ > NUL", 1).size(), 1u);
        // The list is a temporary file, and the logged del must really have removed it.
        EXPECT_FALSE(fs::exists(b.brelk() / "temp" / "levels.$$$"));
        if (lev_present) {
            EXPECT_EQ(test::read_file(b.brelk() / "dark" / "OUTPOST.LEV"), "my own edits");
            // Without this check, an extraction that merely spared the existing LEV file would go
            // unnoticed.
            EXPECT_FALSE(fs::exists(b.brelk() / "dark" / "OUTPOST.INF"));
        } else {
            for (const auto& [name, data] : level)
                EXPECT_EQ(test::read_bytes(b.brelk() / "dark" / name), data) << name;
        }
        // The level is current either way: its lines show.
        std::optional<test::Image> shot = b.shot_before(3);
        // Keys 0 to 2 choose the level, so shot 3 is the first one that shows the menu with it.
        ASSERT_TRUE(shot);
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 50, " [C].  Change from OUTPOST", MENU_FORE));
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 65, " [I].  Edit .INF", MENU_FORE));
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 155, " [T].  Test Level", MENU_FORE));
    }
}

// The second l is key 4, so shot 5 shows the menu entered again, just before i. The editor command
// then shows that the remembered level is also the one acted on.
TEST(LevelsMenu, ALevelStaysCurrentWhenTheMenuIsLeftAndEnteredAgain) {
    Brelk b;
    ASSERT_EQ(b.run(kChoose + "{Esc} l i {Esc} {Esc}").exit_code, 0);
    std::optional<test::Image> shot = b.shot_before(5);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 50, " [C].  Change from OUTPOST", MENU_FORE));
    EXPECT_EQ(user_commands(b.commands()), std::vector<std::string>{"editor dark\\OUTPOST.INF"});
}

TEST(LevelsMenu, LevelFilesOpenInTheEditorOrThePagerByTheirGates) {
    struct Case {
        const char* ini;
        std::vector<std::string> expected;
    };
    // EDIT_ALLOWED governs the INF, GOL and O files, and EDIT_LEV_ALLOWED governs the LEV file on
    // its own: the second case edits it although EDIT_ALLOWED is 0. The map editor opens the LEV
    // file under both settings.
    const Case cases[] = {
        {"",  // the defaults: EDIT_ALLOWED 1, EDIT_LEV_ALLOWED 0
         {"editor dark\\OUTPOST.INF", "editor dark\\OUTPOST.GOL", "pager dark\\OUTPOST.LEV",
          "geoedit dark\\OUTPOST.LEV", "editor dark\\OUTPOST.O"}},
        {"[BRELK-SECURITY]\r\nEDIT_ALLOWED=0\r\nEDIT_LEV_ALLOWED=1\r\n",
         {"pager dark\\OUTPOST.INF", "pager dark\\OUTPOST.GOL", "editor dark\\OUTPOST.LEV",
          "geoedit dark\\OUTPOST.LEV", "pager dark\\OUTPOST.O"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Brelk b;
        b.write_ini(c.ini);
        // The order of the keys is the order of each expected list, and upper and lower case are
        // mixed because both must work.
        test::RunResult r = b.run(kChoose + "i G l M o {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(user_commands(b.commands()), c.expected);
        std::vector<Record> records = b.records();
        // The sizes must match before the loop uses one index for both lists.
        ASSERT_EQ(records.size(), c.expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            // "editor dark\OUTPOST.INF" is cut at the space and the backslash into "editor" and
            // "OUTPOST.INF", so the expected commands also serve as the expected records.
            std::string program = c.expected[i].substr(0, c.expected[i].find(' '));
            std::string file = c.expected[i].substr(c.expected[i].find('\\') + 1);
            EXPECT_EQ(records[i].name, program);
            EXPECT_EQ(records[i].cwd, b.brelk().string());
            ASSERT_EQ(records[i].args.size(), 1u);
            EXPECT_EQ(records[i].path(0), (b.brelk() / "dark" / file).string());
        }
    }
}

// The resources every test takes along, and the staging directory's leftover.
void stage_resources(const Brelk& b) {
    // Each kind of resource gets at least one file, so that a pattern left out of the copying
    // shows up as a missing name. STALE.TXT is put in the staging directory to show whether
    // leftovers find their way into a test.
    test::write_file(b.brelk() / "dark" / "CUBE.3DO", "3DO 1.2\r\n");
    test::write_bytes(b.brelk() / "textures" / "WALL.BM", simple_bm(4, 2, 3));
    test::write_file(b.brelk() / "sprites" / "GUARD.FME", "fme");
    test::write_file(b.brelk() / "sprites" / "GUARD.WAX", "wax");
    test::write_file(b.brelk() / "sounds" / "BOOM.VOC", "voc");
    test::write_file(b.brelk() / "sounds" / "MUSIC.GMD", "gmd");
    test::write_file(b.brelk() / "brqplus" / "EXTRA.TXT", "the user's addition");
    test::write_file(b.brelk() / "brqtest" / "STALE.TXT", "left from before");
}

// The level's six files, the level list, the messages and the seven resources. STALE.TXT is left
// out on purpose: comparing for equality then fails if the staging directory was not cleared
// first.
const std::set<std::string> kStaged = {"OUTPOST.LEV", "OUTPOST.O",   "OUTPOST.INF", "OUTPOST.GOL",
                                       "OUTPOST.PAL", "OUTPOST.CMP", "JEDI.LVL",    "TEXT.MSG",
                                       "CUBE.3DO",    "WALL.BM",     "GUARD.FME",   "GUARD.WAX",
                                       "BOOM.VOC",    "MUSIC.GMD",   "EXTRA.TXT"};

// Folding the case lets the tests compare names however a copy spelled them. Two files that differ
// only in case would become one entry.
std::set<std::string> upper_names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(upper(e.path().filename()));
    return names;
}

// Follows the packed test from end to end: the logged commands, the archive in the installation,
// the cleaning up, the game's start and the return to the menu.
TEST(LevelsMenu, PackedTestBuildsTestlevlGobIntoTheInstallationAndRunsTheGameOnIt) {
    Brelk b;
    stage_resources(b);
    test::RunResult r = b.run(kChoose + "T {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::vector<std::string>& expected = test::kPackedOutpostTest;
    EXPECT_EQ(lines_from(b.commands(), expected[0], expected.size()), expected);

    fs::path gob;
    for (const auto& e : fs::directory_iterator(b.game()))
        if (upper(e.path().filename()) == "TESTLEVL.GOB") gob = e.path();
    // An empty path means that no archive reached the installation, and there would be nothing for
    // read_gob to open.
    ASSERT_FALSE(gob.empty());
    Entries entries = read_gob(gob);
    std::set<std::string> names;
    for (const auto& [name, data] : entries) names.insert(upper(name));
    EXPECT_EQ(names, kStaged);
    for (const auto& [name, data] : entries)
        if (upper(name) == "EXTRA.TXT") {
            // A name alone would not show that the user's own file was packed, so its contents are
            // compared as well.
            EXPECT_EQ(data, text("the user's addition"));
        }

    EXPECT_TRUE(fs::is_empty(b.brelk() / "brqtest"));
    // The archive is built in BRELK's directory and copied from there, so the original has to be
    // gone afterwards.
    EXPECT_TRUE(upper_names(b.brelk()).count("TESTLEVL.GOB") == 0);
    std::vector<Record> records = b.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "dark");
    EXPECT_EQ(records[0].cwd, b.game().string());
    EXPECT_EQ(records[0].args, std::vector<std::string>{"-utestlevl.gob"});
    // Back in the menu, in BRELK's directory.
    std::optional<test::Image> shot = b.shot_before(4);
    // T is key 3, so shot 4 is the first one taken after the game has ended.
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 155, " [T].  Test Level", MENU_FORE));
}

// Both 0 and 2 must select the direct method, which shows that this is not a plain choice between
// 0 and 1.
TEST(LevelsMenu, OtherTestMethodsCopyIntoTheInstallationAndRunTheGameBare) {
    for (const char* method : {"0", "2"}) {
        SCOPED_TRACE(method);
        Brelk b;
        b.write_ini(std::string("[BRELK-TESTMETHOD]\r\nTEST_AS_GOB=") + method + "\r\n");
        stage_resources(b);
        test::RunResult r = b.run(kChoose + "t {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;

        // Loose files go straight to the installation. Entering it takes two commands, as "C:"
        // changes the drive and "cd" the directory, and the game then starts without an argument.
        const std::vector<std::string> expected = {
            "copy dark\\OUTPOST.* C:\\DARK",
            "copy dark\\jedi.lvl C:\\DARK",
            "copy dark\\text.msg C:\\DARK",
            "copy dark\\*.3do C:\\DARK",
            "copy textures\\*.bm C:\\DARK",
            "copy sprites\\*.fme C:\\DARK",
            "copy sprites\\*.wax C:\\DARK",
            "copy sounds\\*.voc C:\\DARK",
            "copy sounds\\*.gmd C:\\DARK",
            "copy brqplus\\*.* C:\\DARK",
            "C:",
            "cd \\DARK",
            "dark",
        };
        std::vector<std::string> log = b.commands();
        EXPECT_EQ(lines_from(log, expected[0], expected.size()), expected);
        // Neither staging nor packing may happen here, which is also why STALE.TXT must still be
        // in brqtest further down.
        for (const auto& line : log) {
            EXPECT_NE(line, "del brqtest\\*.*");
            EXPECT_EQ(line.find("BUNDLER"), std::string::npos);
        }
        std::set<std::string> installed = upper_names(b.game());
        // Only presence is checked, because the directory also holds the game's own files.
        for (const auto& name : kStaged) EXPECT_EQ(installed.count(name), 1u) << name;
        EXPECT_EQ(installed.count("TESTLEVL.GOB"), 0u);
        EXPECT_EQ(test::read_file(b.brelk() / "brqtest" / "STALE.TXT"), "left from before");
        std::vector<Record> records = b.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].name, "dark");
        EXPECT_EQ(records[0].cwd, b.game().string());
        EXPECT_TRUE(records[0].args.empty());
    }
}

// A host path has no drive letter, so no drive command comes before "cd". No test method is set
// either, so the expected commands also show that packing is the default.
TEST(LevelsMenu, AnInstallationGivenAsAHostPathIsEnteredWithCdAlone) {
    Brelk b;
    test::write_file(b.brelk() / "BRELK.INI",
                     "[INSTALLED]\r\nDIR=" + b.game().string() +
                         "\r\n[TOOLS]\r\nEDIT=editor %s\r\n[BRELK-BGI]\r\n.BGI=SVGA256\r\n"
                         "MODE=2\r\n");
    test::RunResult r = b.run(kChoose + "t {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> expected = {"copy testlevl.gob " + b.game().string(),
                                               "del brqtest\\*.*", "del testlevl.gob",
                                               "cd " + b.game().string(), "dark -utestlevl.gob"};
    // The comparison starts at the copy into the installation, as the steps before it do not
    // depend on how DIR is written.
    EXPECT_EQ(lines_from(b.commands(), expected[0], expected.size()), expected);
    std::vector<Record> records = b.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cwd, b.game().string());
}

}  // namespace
}  // namespace menus_test
