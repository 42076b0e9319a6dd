// levcheck as a user runs it: a small clean level of two adjoined rooms,
// and for each check the one change that makes it speak, with its exact
// lines and exit code; the sample's levels clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/level/sample_levels.hpp"
#include "tests/support/support.hpp"

namespace {

// Holds a level as three texts (kLev, kO, kInf), writes them to a fresh directory, runs levcheck
// there as a child process and compares its output and exit code. A case swaps one passage or two
// of a text through with(), then levcheck() does the writing and running. Findings go to standard
// output and failures to read a file to the error output. The numbers at the ends of the lines are
// the line numbers that the expected findings quote, so a line added to or taken from a text
// shifts the expectations after it.
const std::string kLev =
    "LEV 2.1\n"                                                     // 1
    "TEXTURES 2\n"                                                  // 2
    " TEXTURE: A.BM\n"                                              // 3
    " TEXTURE: B.BM\n"                                              // 4
    "NUMSECTORS 2\n"                                                // 5
    "SECTOR 0\n"                                                    // 6
    " NAME west\n"                                                  // 7
    " FLOOR TEXTURE 0 0 0 4\n"                                      // 8
    " FLOOR ALTITUDE 0.00\n"                                        // 9
    " CEILING TEXTURE 1 0 0 4\n"                                    // 10
    " CEILING ALTITUDE -16.00\n"                                    // 11
    " VERTICES 4\n"                                                 // 12
    "  X: 0.00 Z: 0.00\n"                                           // 13
    "  X: 32.00 Z: 0.00\n"                                          // 14
    "  X: 32.00 Z: 32.00\n"                                         // 15
    "  X: 0.00 Z: 32.00\n"                                          // 16
    " WALLS 4\n"                                                    // 17
    "  WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"  // 18
    "  WALL LEFT: 1 RIGHT: 2 MID: 0 0 0 0 ADJOIN: 1 MIRROR: 3\n"    // 19
    "  WALL LEFT: 2 RIGHT: 3 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"  // 20
    "  WALL LEFT: 3 RIGHT: 0 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"  // 21
    "SECTOR 1\n"                                                    // 22
    " NAME east\n"                                                  // 23
    " FLOOR TEXTURE 0 0 0 4\n"                                      // 24
    " FLOOR ALTITUDE 0.00\n"                                        // 25
    " CEILING TEXTURE 1 0 0 4\n"                                    // 26
    " CEILING ALTITUDE -16.00\n"                                    // 27
    " VERTICES 4\n"                                                 // 28
    "  X: 32.00 Z: 0.00\n"                                          // 29
    "  X: 64.00 Z: 0.00\n"                                          // 30
    "  X: 64.00 Z: 32.00\n"                                         // 31
    "  X: 32.00 Z: 32.00\n"                                         // 32
    " WALLS 4\n"                                                    // 33
    "  WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"  // 34
    "  WALL LEFT: 1 RIGHT: 2 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"  // 35
    "  WALL LEFT: 2 RIGHT: 3 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"  // 36
    "  WALL LEFT: 3 RIGHT: 0 MID: 0 0 0 0 ADJOIN: 0 MIRROR: 1\n";   // 37

// Object 0 stands at (24, 16) in the west room and is the player start; object 1 stands at (40, 8)
// in the east room. Both name DATA 0, the only valid index for object 1 while PODS has one entry.
const std::string kO =
    "O 1.1\n"                                                   // 1
    "PODS 1\n"                                                  // 2
    " POD: CRATE.3DO\n"                                         // 3
    "OBJECTS 2\n"                                               // 4
    " CLASS: SPIRIT DATA: 0 X: 24 Y: 0 Z: 16 YAW: 0 DIFF: 1\n"  // 5
    "  SEQ\n   LOGIC: PLAYER\n  SEQEND\n"                       // 6-8
    " CLASS: 3D DATA: 0 X: 40 Y: 0 Z: 8 YAW: 0 DIFF: 1\n";      // 9

const std::string kInf =
    "INF 1.0\n"                       // 1
    "ITEMS 1\n"                       // 2
    "ITEM: LINE NAME: west NUM: 1\n"  // 3
    " SEQ\n  CLASS: TRIGGER\n"        // 4-5
    "  CLIENT: west\n"                // 6
    " SEQEND\n";                      // 7

struct Checked {
    test::RunResult run;
};

// Each call has its own directory, which lives until the program has ended. An empty o or inf
// means that the file is not written at all.
test::RunResult levcheck(const std::string& lev, const std::string& o, const std::string& inf,
                         const std::vector<std::string>& args = {"dark\\T.LEV"}) {
    test::TempDir dir;
    // No directory of this name is made, so the textures can only be found in the textures
    // directory beside it.
    test::write_file(dir / "BRELK.INI", "[INSTALLED]\nDIR=nowhere\n");
    test::fs::create_directories(dir / "dark");
    test::fs::create_directories(dir / "textures");
    // Two bytes are enough for the clean case to pass. C.BM, which the missing texture case names,
    // is not made here.
    test::write_file(dir / "textures" / "A.BM", "BM");
    test::write_file(dir / "textures" / "B.BM", "BM");
    // The file is written through the host's path type but named to levcheck with a backslash, so
    // the runs also need the program to resolve such a path. Its messages repeat the name as it
    // was given.
    test::write_file(dir / "dark" / "T.LEV", lev);
    if (!o.empty()) test::write_file(dir / "dark" / "T.O", o);
    if (!inf.empty()) test::write_file(dir / "dark" / "T.INF", inf);
    std::vector<std::string> argv = {test::program("levcheck").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, {.cwd = dir.path()});
}

// Replaces the first match only. The two rooms share many lines, so a passage must reach as far as
// something that tells them apart: FLOOR ALTITUDE 0.00 alone would change west, and the east cases
// therefore run on to the vertex line with X: 32.
std::string with(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    // A passage that is not found fails the test here; otherwise a case could run on the unchanged
    // level. EXPECT is used because ASSERT can't return from a function that has a result.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The whole output is compared, so a case also shows that no other check speaks. That is why some
// cases need a second change: in the zero length case a wall is put in before east's wall 3, which
// becomes wall 4, and west's MIRROR has to follow or the mirror check would report it too.
TEST(Levcheck, EachCheckGivesExactlyItsFindingAndExitCode) {
    const struct {
        const char* what;
        std::string lev, o, inf;
        // Altitudes grow more negative upwards: west is open from 0 to -16. East raised to -20 and
        // -36 lies wholly above that; raised to -16 and -32 it only touches west's ceiling, which
        // counts as no opening as well. In the crossing case west's walls 0 and 2 become the two
        // diagonals of the square and meet at (16, 16).
        std::string out;
        // 0 for no finding, 1 when there are only warnings, 2 when there is an error.
        int code;
    } cases[] = {
        {"clean", kLev, kO, kInf, "", 0},
        {"vertex missing",
         with(kLev,
              "LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n  WALL LEFT: 1 RIGHT: 2 MID: 0 "
              "0 0 0 ADJOIN: -1",
              "LEFT: 0 RIGHT: 7 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n  WALL LEFT: 1 RIGHT: 2 MID: 0 "
              "0 0 0 ADJOIN: -1"),
         kO, kInf, "dark\\T.LEV:34: error: a wall naming a vertex that does not exist\n", 2},
        {"not closed",
         with(kLev,
              "  X: 32.00 Z: 32.00\n WALLS 4\n  WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: -1 "
              "MIRROR: -1\n  WALL LEFT: 1 RIGHT: 2 MID: 0 0 0 0 ADJOIN: -1",
              "  X: 32.00 Z: 32.00\n  X: 50.00 Z: 50.00\n WALLS 4\n  WALL LEFT: 0 RIGHT: 1 MID: 0 "
              "0 0 0 ADJOIN: -1 MIRROR: -1\n  WALL LEFT: 1 RIGHT: 2 MID: 0 0 0 0 ADJOIN: -1"),
         kO, kInf,
         "dark\\T.LEV:33: error: sector 1 (east) does not close: vertex 4 has 0 walls in and 0 "
         "out\n",
         2},
        {"zero length",
         with(with(kLev,
                   "  X: 32.00 Z: 32.00\n WALLS 4\n  WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: -1 "
                   "MIRROR: -1\n  WALL LEFT: 1 RIGHT: 2 MID: 0 0 0 0 ADJOIN: -1",
                   "  X: 32.00 Z: 32.00\n  X: 64.00 Z: 0.00\n WALLS 4\n  WALL LEFT: 0 RIGHT: 4 "
                   "MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n  WALL LEFT: 4 RIGHT: 1\n  WALL LEFT: 1 "
                   "RIGHT: 2 MID: 0 0 0 0 ADJOIN: -1"),
              "ADJOIN: 1 MIRROR: 3", "ADJOIN: 1 MIRROR: 4"),
         kO, kInf, "dark\\T.LEV:36: error: sector 1 (east) wall 1 has no length\n", 2},
        {"crossing",
         with(with(kLev, "  X: 0.00 Z: 0.00\n  X: 32.00 Z: 0.00",
                   "  X: 0.00 Z: 32.00\n  X: 32.00 Z: 0.00"),
              "  X: 32.00 Z: 32.00\n  X: 0.00 Z: 32.00", "  X: 32.00 Z: 32.00\n  X: 0.00 Z: 0.00"),
         kO, kInf, "dark\\T.LEV:20: error: sector 0 (west) walls 0 and 2 cross\n", 2},
        {"mirror not back", with(kLev, "ADJOIN: 1 MIRROR: 3", "ADJOIN: 1 MIRROR: 9"), kO, kInf,
         "dark\\T.LEV:19: error: sector 0 (west) wall 1 adjoins sector 1 (east) with MIRROR 9, "
         "which it has not\n"
         "dark\\T.LEV:37: error: sector 1 (east) wall 3 adjoins sector 0 (west) wall 1, which does "
         "not point back\n",
         2},
        {"mirror not on it",
         with(kLev, "  X: 32.00 Z: 0.00\n  X: 64.00 Z: 0.00",
              "  X: 32.00 Z: -8.00\n  X: 64.00 Z: 0.00"),
         kO, kInf,
         "dark\\T.LEV:19: error: sector 0 (west) wall 1 and its mirror sector 1 (east) wall 3 do "
         "not lie on each other\n"
         "dark\\T.LEV:37: error: sector 1 (east) wall 3 and its mirror sector 0 (west) wall 1 do "
         "not lie on each other\n",
         2},
        {"no opening",
         with(with(kLev,
                   " FLOOR ALTITUDE 0.00\n CEILING TEXTURE 1 0 0 4\n CEILING ALTITUDE -16.00\n "
                   "VERTICES 4\n  X: 32",
                   " FLOOR ALTITUDE -20.00\n CEILING TEXTURE 1 0 0 4\n CEILING ALTITUDE -36.00\n "
                   "VERTICES 4\n  X: 32"),
              "FLOOR ALTITUDE 0.00\n CEILING TEXTURE 1 0 0 4\n CEILING ALTITUDE -16.00\n VERTICES "
              "4\n  X: 0",
              "FLOOR ALTITUDE 0.00\n CEILING TEXTURE 1 0 0 4\n CEILING ALTITUDE -16.00\n VERTICES "
              "4\n  X: 0"),
         kO, kInf,
         "dark\\T.LEV:19: warning: sector 0 (west) wall 1 adjoins sector 1 (east) but their floors "
         "and ceilings leave no opening\n",
         1},
        {"floor on the ceiling",
         with(kLev,
              " FLOOR ALTITUDE 0.00\n CEILING TEXTURE 1 0 0 4\n CEILING ALTITUDE -16.00\n VERTICES "
              "4\n  X: 32",
              " FLOOR ALTITUDE -16.00\n CEILING TEXTURE 1 0 0 4\n CEILING ALTITUDE -32.00\n "
              "VERTICES 4\n  X: 32"),
         kO, kInf,
         "dark\\T.LEV:19: warning: sector 0 (west) wall 1 adjoins sector 1 (east) but their floors "
         "and ceilings leave no opening\n",
         1},
        {"same names", with(kLev, "NAME east", "NAME WEST"), kO, kInf,
         "dark\\T.LEV:22: warning: sector 1 has the name WEST of sector 0\n", 1},
        {"floor texture",
         with(kLev,
              " FLOOR TEXTURE 0 0 0 4\n FLOOR ALTITUDE 0.00\n CEILING TEXTURE 1 0 0 4\n CEILING "
              "ALTITUDE -16.00\n VERTICES 4\n  X: 0",
              " FLOOR TEXTURE 2 0 0 4\n FLOOR ALTITUDE 0.00\n CEILING TEXTURE 1 0 0 4\n CEILING "
              "ALTITUDE -16.00\n VERTICES 4\n  X: 0"),
         kO, kInf,
         "dark\\T.LEV:8: error: sector 0 (west) FLOOR texture 2 is outside TEXTURES (2)\n", 2},
        {"wall texture", with(kLev, "LEFT: 2 RIGHT: 3 MID: 0", "LEFT: 2 RIGHT: 3 MID: -2"), kO,
         kInf,
         "dark\\T.LEV:20: error: sector 0 (west) wall 2 MID texture -2 is outside TEXTURES (2)\n",
         2},
        {"texture unused", with(kLev, " TEXTURE: B.BM\n", " TEXTURE: B.BM\n TEXTURE: A.BM\n"), kO,
         kInf, "dark\\T.LEV:5: warning: texture 2 A.BM is used by no surface\n", 1},
        {"texture missing", with(kLev, "TEXTURE: B.BM", "TEXTURE: C.BM"), kO, kInf,
         "dark\\T.LEV:4: warning: texture 1 C.BM is neither in the textures directory nor in "
         "textures.gob\n",
         1},
        {"object outside", kLev, with(kO, "X: 40 Y: 0 Z: 8", "X: 40 Y: 0 Z: 80"), kInf,
         "dark\\T.O:9: error: object 1 (3D) at 40.00 80.00 is outside every sector\n", 2},
        {"data outside", kLev, with(kO, "3D DATA: 0", "3D DATA: 1"), kInf,
         "dark\\T.O:9: error: object 1 (3D) has DATA 1, outside PODS (1)\n", 2},
        {"no player", kLev, with(kO, "LOGIC: PLAYER", "LOGIC: GUARD"), kInf,
         "dark\\T.O:1: error: no player start: no object has LOGIC: PLAYER\n", 2},
        {"inf sector", kLev, kO, with(kInf, "CLIENT: west", "CLIENT: north"),
         "dark\\T.INF:6: error: no sector is named north\n", 2},
        {"inf wall", kLev, kO, with(kInf, "NUM: 1", "NUM: 4"),
         "dark\\T.INF:3: error: wall 4 is outside sector west (4 walls)\n", 2},
    };
    for (const auto& c : cases) {
        const auto r = levcheck(c.lev, c.o, c.inf);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.exit_code, c.code) << c.what << r.err;
    }
}

TEST(Levcheck, UnreadableFilesAndWrongCommandLines) {
    // A file that can't be read is told apart from a bad level by exit code 3, with its message on
    // the error output.
    const auto none = levcheck(kLev, kO, kInf, {"dark\\NONE.LEV"});
    EXPECT_EQ(none.exit_code, 3);
    EXPECT_EQ(none.err, "levcheck: dark\\NONE.LEV doesn't exist\n");
    // Fills the level up to 8388609 bytes, one more than 8 MiB.
    const auto large = levcheck(kLev + std::string((8 << 20) - kLev.size() + 1, '#'), kO, kInf);
    EXPECT_EQ(large.exit_code, 3);
    EXPECT_EQ(large.err, "levcheck: dark\\T.LEV is too large (over 8 MiB)\n");
    // Exactly 8388608 bytes, the largest size accepted. The filling is one last line that starts
    // with # and goes on in blanks, and the level still counts as clean.
    const auto cap = levcheck(kLev + "#" + std::string((8 << 20) - kLev.size() - 1, ' '), kO, kInf);
    EXPECT_EQ(cap.exit_code, 0) << cap.err;
    // The empty braces are an empty argument list, not the default one, so levcheck is started
    // with no file name. No name, two names and a lone dash each give 4.
    EXPECT_EQ(levcheck(kLev, kO, kInf, {}).exit_code, 4);
    EXPECT_EQ(levcheck(kLev, kO, kInf, {"dark\\T.LEV", "more"}).exit_code, 4);
    EXPECT_EQ(levcheck(kLev, kO, kInf, {"-"}).exit_code, 4);
}

TEST(Levcheck, TheSamplesLevelsAreClean) {
    const auto& dir = level_test::sample_levels();
    for (const auto& name : level_test::kSampleLevels) {
        // The sample's textures as the installation holds them: in textures.gob.
        test::TempDir d;
        // Names the sample's installation directory, since no textures directory is made here.
        // Without it each texture would be reported as missing.
        test::write_file(d / "BRELK.INI",
                         "[INSTALLED]\nDIR=" + (dir / "demo" / "c" / "dark").string() + "\n");
        // The three files go side by side under one name, as levcheck is given the .LEV only.
        for (const char* ext : {".LEV", ".O", ".INF"})
            test::fs::copy_file(dir / (name + ext), d / (name + ext));
        const auto r =
            test::run({test::program("levcheck").string(), name + ".LEV"}, {.cwd = d.path()});
        // Warnings are printed as well, so an empty output means not even one of those.
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.exit_code, 0) << name << r.err;
    }
}

}  // namespace
