// The single GOB extract menu of the built brelk: JEDI.LVL, TEXT.MSG, a level
// and any entry of any archive, into BRELK's working directories.
#include <gtest/gtest.h>

#include "tests/brelk/install.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"

namespace brelk_test {
namespace {

// Feeds brelk a script of keys through the [G] menu, then compares the files it left, its output
// and the commands it logged with what the archives hold. Each test builds its own Install, so
// files planted or archives rewritten in one never reach another. The expected bytes come from the
// same entry functions that filled the archives. The helper here narrows the command log to the
// lines of one program, in their order, so a test can fix how often that program ran and with
// which arguments.
std::vector<std::string> starting_with(const std::vector<std::string>& lines,
                                       const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

TEST(GobMenu, ExtractsJediLvlAndTextMsg) {
    Install in;
    test::write_file(in.brelk() / "dark" / "TEXT.MSG", std::string(5000, 'x'));
    auto r = in.run("g j T {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(test::read_bytes(in.brelk() / "dark" / "JEDI.LVL"),
              entry(dark_entries(), "JEDI.LVL"));
    // An existing file is replaced as a whole, also by shorter content.
    EXPECT_EQ(test::read_bytes(in.brelk() / "dark" / "TEXT.MSG"),
              entry(dark_entries(), "TEXT.MSG"));
    EXPECT_EQ(r.out, "");
}

// [J] has to come before [L]: the level list is made from dark\jedi.lvl, which Install leaves out
// of the working directory. One {Down} moves from OUTPOST, the first level of that file, to RIDGE,
// the one that has all six files.
TEST(GobMenu, ExtractsALevelWithItsSixFiles) {
    Install in;
    test::write_file(in.brelk() / "dark" / "RIDGE.LEV", "an older version");
    auto r = in.run("g j l {Down} {Enter} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* ext : {".LEV", ".O", ".INF", ".GOL", ".PAL", ".CMP"})
        EXPECT_EQ(test::read_bytes(in.brelk() / "dark" / (std::string("RIDGE") + ext)),
                  entry(dark_entries(), std::string("RIDGE") + ext))
            << ext;
    EXPECT_EQ(starting_with(in.commands(), "lvlnames"),
              (std::vector<std::string>{"lvlnames dark\\jedi.lvl > temp\\levels.$$$"}));
    // The list is only a temporary file for the picker, so nothing of it may remain after the
    // choice.
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "levels.$$$"));
    EXPECT_EQ(r.out, "");
}

TEST(GobMenu, LevelWithoutCmpShowsOneMessageAndWaitsForAKey) {
    Install in;
    // The key after the message is taken by its wait, not by the menu: 'z'
    // would otherwise start the shell.
    auto r = in.run("g j l {Enter} z {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "[C:\\DARK\\dark.gob]\\OUTPOST.CMP not found !\n");
    EXPECT_EQ(in.record(), "");
    // The missing sixth file doesn't undo the others: the five that exist are still extracted in
    // full.
    for (const char* ext : {".LEV", ".O", ".INF", ".GOL", ".PAL"})
        EXPECT_EQ(test::read_bytes(in.brelk() / "dark" / (std::string("OUTPOST") + ext)),
                  entry(dark_entries(), std::string("OUTPOST") + ext))
            << ext;
    EXPECT_FALSE(fs::exists(in.brelk() / "dark" / "OUTPOST.CMP"));
}

// The archive stores ZWALL, AWALL, MWALL, so a picker that used the stored order would extract
// AWALL on the first pick and ZWALL on the second. The two sizes test the copying in blocks: 32768
// bytes fill one block with no rest, and 70000 are 2 x 32768 + 4464.
TEST(GobMenu, ExtractsAnEntryPickedFromTheSortedListing) {
    Install in;
    // TEXTURES is the second archive; its listing is AWALL, MWALL, ZWALL.
    auto r = in.run("g x {Down} {Enter} {Down} {Enter} x {Down} {Enter} {Enter} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(test::read_bytes(in.brelk() / "textures" / "MWALL.BM"),
              entry(textures_entries(), "MWALL.BM"));  // exactly one 32768-byte block
    EXPECT_EQ(test::read_bytes(in.brelk() / "textures" / "AWALL.BM"),
              entry(textures_entries(), "AWALL.BM"));  // two blocks and a rest
    EXPECT_FALSE(fs::exists(in.brelk() / "textures" / "ZWALL.BM"));
    // Expected twice below, because each [X] makes its listing anew and deletes it after the pick,
    // even for the same archive.
    std::string listing =
        "arclist " + std::string("C:\\DARK\\textures.gob") + " /r | sort > temp\\gobdir.$$$";
    EXPECT_EQ(starting_with(in.commands(), "arclist"),
              (std::vector<std::string>{listing, listing}));
    EXPECT_EQ(
        starting_with(in.commands(), "del"),
        (std::vector<std::string>{"del temp\\gobdir.$$$ > NUL", "del temp\\gobdir.$$$ > NUL"}));
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "gobdir.$$$"));
}

// The {Down} keys count from the top row of gobs.brq on both visits: DARK, TEXTURES, then SPRITES
// after two and SOUNDS after three. The last {Enter} of each pick takes the only entry of that
// archive.
TEST(GobMenu, EntriesGoToTheirArchivesDirectories) {
    Install in;
    auto r = in.run(
        "g x {Down} {Down} {Enter} {Enter} x {Down} {Down} {Down} {Enter} {Enter} "
        "{Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(test::read_bytes(in.brelk() / "sprites" / "OFFCFIN.WAX"),
              entry(sprites_entries(), "OFFCFIN.WAX"));
    EXPECT_EQ(test::read_bytes(in.brelk() / "sounds" / "BOOM.VOC"),
              entry(sounds_entries(), "BOOM.VOC"));
}

TEST(GobMenu, CancelledPickersDeleteTheirLists) {
    Install in;
    // Puts the level file in place directly, so that [L] has its input without an extraction by
    // [J].
    test::write_bytes(in.brelk() / "dark" / "JEDI.LVL", entry(dark_entries(), "JEDI.LVL"));
    // Cancels at three points: in the level list, in the listing of DARK, and in the choice of an
    // archive. The third comes before a listing is made, which is why only two deletions are
    // expected.
    auto r = in.run("g l {Esc} x {Enter} {Esc} x {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "levels.$$$"));
    EXPECT_FALSE(fs::exists(in.brelk() / "temp" / "gobdir.$$$"));
    EXPECT_EQ(
        starting_with(in.commands(), "del"),
        (std::vector<std::string>{"del temp\\levels.$$$ > NUL", "del temp\\gobdir.$$$ > NUL"}));
    // Nothing was extracted.
    EXPECT_EQ(fs::directory_iterator(in.brelk() / "textures"), fs::directory_iterator());
}

TEST(GobMenu, UnknownArchiveNameIsReportedAndNothingRuns) {
    Install in;
    // DARKER begins with the name of a real archive, so a comparison of only the first letters
    // would wrongly accept it as DARK.
    test::write_file(in.brelk() / "brqdata" / "gobs.brq", "DARKER the wrong one\r\n");
    auto r = in.run("g x {Enter} {Space} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("DARKER"), std::string::npos) << r.out;
    EXPECT_EQ(starting_with(in.commands(), "arclist"), std::vector<std::string>{});
    EXPECT_EQ(starting_with(in.commands(), "del"), std::vector<std::string>{});
}

TEST(GobMenu, LevelNameThatIsNoPlainBaseNameIsRefused) {
    Install in;
    // A level list naming a level with a path: "..\EVIL".
    Entries dark = dark_entries();
    // Index 0 is JEDI.LVL, so this relies on the order in dark_entries().
    dark[0].data = {};
    std::string lvl = "LEVELS 2\r\nFar Outpost, OUTPOST, L:\\OUTPOST\\\r\nEvil, ..\\EVIL, L:\\\r\n";
    dark[0].data.assign(lvl.begin(), lvl.end());
    // The archive really holds the entry, so its absence on disk comes from the refusal and not
    // from a failed search. Written below dark, the name would land in brelk/EVIL.LEV.
    dark.push_back({"..\\EVIL.LEV", pattern(10, 50)});
    write_gob(in.game() / "dark.gob", dark);
    // First a good level, then the bad one: the good one stays current.
    auto r = in.run("g j l {Enter} {Space} l {Down} {Enter} {Space} {Esc} l {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("..\\EVIL"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(in.brelk() / "EVIL.LEV"));
    EXPECT_FALSE(fs::exists(in.root() / "EVIL.LEV"));
    // The levels menu shows the level chosen before.
    auto shots = in.screenshots();
    // A screenshot is taken at each wait for a key. The last one is the main menu before the final
    // {Esc}, and the one before it is the levels menu. The size check keeps the index from
    // wrapping below zero.
    ASSERT_GE(shots.size(), 2u);
    const auto menu = test::read_png(shots[shots.size() - 2]);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(test::shows_text(*menu, 208, 190, " [C].  Change from OUTPOST", 15, 14));
}

TEST(GobMenu, EntryNameThatIsNoPlainFileNameIsRefused) {
    // A path would write outside the working directory; NUL, the null
    // device, would write nowhere and say it was extracted.
    for (const std::string name : {"..\\..\\X.BM", "NUL", "nul"}) {
        SCOPED_TRACE(name);
        Install in;
        write_gob(in.game() / "textures.gob", {{name, pattern(10, 60)}});
        // A lister that passes the archive's names through unchecked.
        fs::remove(in.brelk() / "arclist");
        fs::copy_file(BRELK_RECORDER, in.brelk() / "arclist");
        auto r = in.run("g x {Down} {Enter} {Enter} {Space} {Esc} {Esc}", {},
                        {{"BRELK_FAKE_LISTING", name + "\n"}});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string tail = name.substr(name.rfind('\\') + 1);
        EXPECT_NE(r.out.find(tail + " is not a plain file name !\n"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(in.root() / "X.BM"));
        EXPECT_FALSE(fs::exists(in.brelk() / "X.BM"));
        EXPECT_EQ(fs::directory_iterator(in.brelk() / "textures"), fs::directory_iterator());
    }
}

// A failed write is reported and the menu goes on: {Space} answers the message, the two {Esc}
// leave as usual, and the exit code stays 0.
TEST(GobMenu, OutputThatCannotBeWrittenIsReported) {
    Install in;
    fs::remove_all(in.brelk() / "dark");  // no working directory
    auto r = in.run("g j {Space} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Cannot write DARK\\JEDI.LVL !\n");
}

}  // namespace
}  // namespace brelk_test
