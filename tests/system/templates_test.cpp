// BRELK's command lines, as its menus compose them, run through dos::system
// in a BRELK directory with its working directories, against the companion
// programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/support/gobfile.hpp"
#include "tests/support/level_test_lines.hpp"
#include "tests/system/sandbox.hpp"

namespace {

using namespace systest;
using test::read_file;
using test::write_file;

using test::GobEntries;

// A GOB archive of (name, text) entries.
std::string gob(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The local name hides the function here. Entries are passed on in the caller's order, which
    // matters because the listing tests compare against the order in the archive.
    GobEntries gob;
    for (const auto& [name, data] : entries) gob.push_back({name, test::bytes_of(data)});
    const test::Bytes bytes = test::gob_bytes(gob);
    return std::string(bytes.begin(), bytes.end());
}

using test::find_ci;

// A file named through a DOS-form path: created with an upper-case name.
std::string read_ci(const fs::path& dir, const std::string& name) {
    // A missing file and an empty one both give an empty string. A test that has to tell them
    // apart asks find_ci itself.
    fs::path found = find_ci(dir, name);
    return found.empty() ? std::string() : read_file(found);
}

// BRELK's directory (the sandbox) with its working directories, pullfile
// beside it, the companions on the search path and the game installed on
// drive C (cdrive\DARK).
struct Brelk : Sandbox {
    Brelk() {
        write_file(*this / "BRELK.INI", "[DOS-DRIVES]\nC=cdrive\n");
        for (const char* d : {"temp", "gobdata", "brqdata", "brqtest", "brqplus", "dark",
                              "textures", "sprites", "sounds", "cdrive/DARK"})
            fs::create_directories(*this / d);
        // The copy has no extension, yet the command lines call it pullfile.exe. The lookup and
        // the file commands have to match the two.
        fs::copy_file(test::program("pullfile"), *this / "pullfile");
    }
    test::RunResult brelk(const std::vector<std::string>& lines) const {
        const char* path = std::getenv("PATH");
        // The directory of arclist comes first on the path, and the other companions are found
        // through it too. `cwd` stays empty, so Sandbox::run starts in the sandbox and relative
        // names such as temp\bms.$$$ resolve there.
        test::RunOptions opts{.env = {{"PATH", test::program("arclist").parent_path().string() +
                                                   ":" + (path ? path : "/usr/bin:/bin")}}};
        return run(lines, opts);
    }
};

TEST(Templates, SortedBareListings) {
    Brelk b;
    // The names mix upper and lower case, and a.bmp is a decoy that the pattern *.bm must not pick
    // up.
    for (const char* f :
         {"textures/WALL.BM", "textures/a.bm", "textures/Z.BM", "textures/a.bmp", "dark/brelk.pal",
          "dark/OUTPOST.PAL", "sprites/B.FME", "sprites/a.fme", "sprites/OFF.WAX", "sounds/z.voc",
          "sounds/A.VOC", "gobdata/dark.goM", "gobdata/SOUNDS.GOM"})
        write_file(b / f, "x");
    struct Case {
        std::string line, list, expected;  // list: a file of temp
    };
    // The sort ignores case: by byte values WALL.BM and Z.BM would come before a.bm. Names are
    // listed as spelled on disk, and "$$$" is an ordinary part of a file name. The last case
    // writes to the bms.$$$ that the first two filled, so old content must be gone.
    const Case cases[] = {
        {"dir /B textures\\*.bm  | sort > temp\\bms.$$$", "bms.$$$", "a.bm\nWALL.BM\nZ.BM\n"},
        {"dir /B textures\\*.bm | sort > temp\\bms.$$$", "bms.$$$", "a.bm\nWALL.BM\nZ.BM\n"},
        {"dir /B dark\\*.pal | sort > temp\\pals.$$$", "pals.$$$", "brelk.pal\nOUTPOST.PAL\n"},
        {"dir /B sprites\\*.fme | sort > temp\\fmes.$$$", "fmes.$$$", "a.fme\nB.FME\n"},
        {"dir /B sprites\\*.wax | sort > temp\\waxs.$$$", "waxs.$$$", "OFF.WAX\n"},
        {"dir /B sounds\\*.voc | sort > temp\\vocs.$$$", "vocs.$$$", "A.VOC\nz.voc\n"},
        {"dir /B gobdata\\*.gom | sort > temp\\goms.$$$", "goms.$$$", "dark.goM\nSOUNDS.GOM\n"},
        // An empty directory gives an empty pick list.
        {"dir /B brqplus\\*.bm | sort > temp\\bms.$$$", "bms.$$$", ""},
    };
    for (const Case& c : cases) {
        auto r = b.brelk({c.line});
        EXPECT_EQ(read_ci(b / "temp", c.list), c.expected) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
    }
    // Deleting two of the lists must leave the others alone, which the check on goms.$$$ covers.
    auto r = b.brelk({"del temp\\bms.$$$ > NUL", "del temp\\pals.$$$ > NUL"});
    EXPECT_TRUE(find_ci(b / "temp", "bms.$$$").empty());
    EXPECT_TRUE(find_ci(b / "temp", "pals.$$$").empty());
    EXPECT_FALSE(find_ci(b / "temp", "goms.$$$").empty());
}

TEST(Templates, ArchiveListingsAndDescription) {
    Brelk b;
    // The entries are deliberately not in alphabetical order. The plain /r listing must keep the
    // order of the archive (OUTPOST, JEDI, ARC), while the one piped through sort gives ARC, JEDI,
    // OUTPOST.
    write_file(b / "cdrive/DARK/DARK.GOB",
               gob({{"OUTPOST.LEV", "LEV 2.1"}, {"JEDI.LVL", "LEVELS 1"}, {"ARC.PAL", "pal"}}));
    auto r = b.brelk({"arclist C:\\dark\\dark.gob /r | sort > temp\\gobdir.$$$",
                      "arclist C:\\dark\\dark.gob /r > gobdata\\dark.goM",
                      "arclist C:\\dark\\dark.gob > temp\\arclist.$$$"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_ci(b / "temp", "gobdir.$$$"), "ARC.PAL\nJEDI.LVL\nOUTPOST.LEV\n");
    fs::path gom = find_ci(b / "gobdata", "dark.gom");
    ASSERT_FALSE(gom.empty());
    EXPECT_EQ(read_file(gom), "OUTPOST.LEV\nJEDI.LVL\nARC.PAL\n");
    // Without /r the listing is a description for people, so the test looks for the names and
    // leaves the layout open.
    std::string description = read_ci(b / "temp", "arclist.$$$");
    for (const char* name : {"OUTPOST.LEV", "JEDI.LVL", "ARC.PAL"})
        EXPECT_NE(description.find(name), std::string::npos) << description;
}

TEST(Templates, FullExtractionOfA4000EntryArchiveAndRebuild) {
    Brelk b;
    std::vector<std::pair<std::string, std::string>> entries;
    // Counting down makes the archive order the reverse of the alphabetical one, so a step that
    // sorted the entries on the way would show up.
    for (int i = 4000; i >= 1; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "E%04d.DAT", i);
        entries.emplace_back(name, "data of " + std::string(name));
    }
    write_file(b / "cdrive/DARK/SPRITES.GOB", gob(entries));
    // A leftover of this kind must be cleared by the deltree below. If it stayed, the directory
    // would hold 4001 files instead of 4000.
    write_file(b / "gobdata/SPRITES.GOX/STALE.BM", "from an earlier extraction");
    const std::string gobpath = "C:\\dark\\sprites.gob", gox = "gobdata\\sprites.goX";
    // The order is essential: the batch is written first, the target directory is emptied and made
    // anew, and the batch and pullfile are put into it before the cd. Both are deleted after the
    // run, so that just the extracted entries remain. The final cd uses a host path to get back to
    // the sandbox, which back.txt confirms.
    auto r = b.brelk({"arclist " + gobpath + " /s > gobx$$$.bat",
                      "arclist " + gobpath + " /r > gobdata\\sprites.goM",
                      "deltree /Y " + gox + " > NUL", "md " + gox + " > NUL",
                      "move gobx$$$.bat " + gox + " > NUL", "copy pullfile.exe " + gox + " > NUL",
                      "cd " + gox + " > NUL", "gobx$$$.bat > NUL", "del gobx$$$.bat > NUL",
                      "del pullfile.exe > NUL", "cd " + b.root().string(), "echo back > back.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The text "[rc 1" also matches 126 and 127, so a command in the middle that failed or was not
    // found is caught, although the exit code reflects the last line alone.
    EXPECT_EQ(r.err.find("[rc 1"), std::string::npos) << r.err;
    fs::path dir = find_ci(b / "gobdata", "sprites.gox");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no particular order, so they are sorted before the first
    // and last are compared.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4000u);
    EXPECT_EQ(names.front(), "E0001.DAT");
    EXPECT_EQ(names.back(), "E4000.DAT");
    EXPECT_EQ(read_file(dir / "E1234.DAT"), "data of E1234.DAT");
    EXPECT_FALSE(fs::exists(b / "gobx$$$.bat"));
    // The del of pullfile.exe ran in the extraction directory and must have hit the copy there,
    // not the original beside BRELK.
    EXPECT_TRUE(fs::exists(b / "pullfile"));
    EXPECT_EQ(read_file(b / "back.txt"), "back\n");
    fs::path gom = find_ci(b / "gobdata", "sprites.gom");
    ASSERT_FALSE(gom.empty());
    EXPECT_EQ(test::lines(read_file(gom)).size(), 4000u);

    r = b.brelk({"arcbuild gobdata\\sprites.goM > arcbuild.log",
                 "arclist gobdata\\sprites.goB /r > temp\\rebuilt.$$$"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(read_ci(b.root(), "arcbuild.log").empty());
    // The round trip closes here: the archive rebuilt from the .goM list must name the same
    // entries in the same order as that list.
    EXPECT_EQ(read_ci(b / "temp", "rebuilt.$$$"), read_file(gom));
}

TEST(Templates, PackedLevelTestStartsTheGameInItsDirectory) {
    Brelk b;
    write_file(b / "dark/OUTPOST.LEV", "LEV");
    write_file(b / "dark/OUTPOST.O", "O");
    write_file(b / "dark/jedi.lvl", "LEVELS 1\nFar Outpost, OUTPOST, l:\\levels\\\n");
    write_file(b / "dark/text.msg", "MSG");
    write_file(b / "dark/CRATE.3DO", "3DO");
    write_file(b / "textures/WALL.BM", "BM");
    write_file(b / "sprites/OFF.WAX", "WAX");
    write_file(b / "sounds/A.VOC", "VOC");
    write_file(b / "brqplus/EXTRA.TXT", "extra");
    // A file left from an earlier test must be cleared from the working directory and not be
    // packed into the new archive.
    write_file(b / "brqtest/OLD.TXT", "left from before");
    // The probe takes the place of the game and reports the directory and the arguments it was
    // started with.
    add_probe(b / "cdrive/DARK/dark");
    std::vector<std::string> lines = {"lvlnames dark\\jedi.lvl > temp\\levels.$$$",
                                      "del temp\\levels.$$$ > NUL"};
    lines.insert(lines.end(), test::kPackedOutpostTest.begin(), test::kPackedOutpostTest.end());
    lines.push_back("cd " + b.root().string());
    // This listing runs after the game, so in the collected output the names in the archive follow
    // the lines of the probe.
    lines.push_back("arclist C:\\DARK\\testlevl.gob /r");
    auto r = b.brelk(lines);
    EXPECT_EQ(probe_lines(r.out, "cwd "), std::vector<std::string>{(b / "cdrive/DARK").string()});
    EXPECT_EQ(probe_lines(r.out, "arg "), std::vector<std::string>{"-utestlevl.gob"});
    // Cutting at the probe's last line leaves the archive listing, so a name printed earlier
    // cannot satisfy the checks below.
    std::string listed = r.out.substr(r.out.find("arg -utestlevl.gob\n"));
    for (const char* name : {"OUTPOST.LEV", "OUTPOST.O", "JEDI.LVL", "TEXT.MSG", "CRATE.3DO",
                             "WALL.BM", "OFF.WAX", "A.VOC", "EXTRA.TXT"})
        EXPECT_NE(listed.find(name), std::string::npos) << name << "\n" << r.out;
    EXPECT_EQ(listed.find("OLD.TXT"), std::string::npos) << r.out;
    // The archive must end up in the directory of the game, where the relative name in its
    // argument is looked up, and no copy may stay behind in the sandbox.
    EXPECT_TRUE(fs::exists(b / "cdrive/DARK/testlevl.gob"));
    EXPECT_FALSE(fs::exists(b / "testlevl.gob"));
    EXPECT_TRUE(fs::is_empty(b / "brqtest"));
    EXPECT_TRUE(find_ci(b / "temp", "levels.$$$").empty());
    // Nothing was missing but the .FME and .GMD files, which the level has none of.
    EXPECT_NE(r.err.find("File not found - sprites\\*.fme"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Bad command"), std::string::npos) << r.err;
}

TEST(Templates, LevelListForThePicker) {
    Brelk b;
    // The first line is a header and gives no entry. The second level has a colon inside its
    // title, which must not be taken for a separator: the fields are divided by commas.
    write_file(b / "dark/jedi.lvl",
               "LEVELS 2\r\nFar Outpost, OUTPOST, l:\\levels\\\r\nRidge: Tak Base, RIDGE, "
               "l:\\levels\\\r\n");
    auto r = b.brelk({"lvlnames dark\\jedi.lvl > temp\\levels.$$$"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = test::lines(read_ci(b / "temp", "levels.$$$"));
    ASSERT_EQ(lines.size(), 2u);
    // A line for the picker starts with the file name of the level, the second field of the source
    // line, followed by a blank. Comparing rfind at position 0 with 0 is a test for a prefix.
    EXPECT_EQ(lines[0].rfind("OUTPOST ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("RIDGE ", 0), 0u) << lines[1];
}

}  // namespace
