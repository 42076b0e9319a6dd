// The sample installation as a user gets it from mkdemo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "level/level.hpp"
#include "sprite/sprite.hpp"
#include "tests/support/dosprog.hpp"
#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"
#include "texture/bm.hpp"

namespace {

namespace fs = std::filesystem;

using test::lines;

// Runs the built mkdemo as a child process and checks what it leaves on disk, partly by reading
// files directly, partly through the project's own parsers and partly by running the other
// programs on them. The Sample tests share one installation, made once for the suite; they read it
// and put what they extract into temporary directories of their own, so their order does not
// matter. The Mkdemo tests need a different game directory or environment for mkdemo itself, so
// they build their own trees and run it there, two of them going on to start the brelk it
// installed.
class Sample : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first Sample test, so the tests pay for a single
    // mkdemo run. ASSERT_EQ returns from the enclosing function on failure, which is allowed here
    // because the function is void.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        auto r = test::run({test::program("mkdemo").string(), (dir_->path() / "demo").string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    // dir_ keeps its old value afterwards. A repeated run of the suite assigns a new directory in
    // SetUpTestSuite before a test reads the pointer.
    static void TearDownTestSuite() { delete dir_; }
    static fs::path root() { return dir_->path() / "demo"; }
    // The host side of the path that the sample's BRELK.INI gives as C:\DARK: the directory c
    // plays the DOS drive.
    static fs::path game() { return root() / "c" / "dark"; }
    static fs::path brelk() { return root() / "brelk"; }

    // Lists an archive with the arclist program and returns its output lines. Callers compare
    // whole lines with entry names, so /r has to print bare names, one to a line. A failed run is
    // recorded with EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value;
    // the caller then goes on with whatever was printed.
    static std::vector<std::string> entries(const std::string& archive) {
        auto r = test::run({test::program("arclist").string(), (game() / archive).string(), "/r"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return lines(r.out);
    }

    // Static because GoogleTest makes a new fixture object for each test, while the installation
    // has to outlive them all. A pointer lets SetUpTestSuite choose the moment of creation instead
    // of static initialisation.
    static test::TempDir* dir_;
};
test::TempDir* Sample::dir_ = nullptr;

TEST_F(Sample, HoldsTheInstallationAndTheBrelkDirectory) {
    for (const char* f : {"dark.gob", "textures.gob", "sprites.gob", "sounds.gob", "drive.cd",
                          "darkpilo.cfg", "dark"})
        EXPECT_TRUE(fs::exists(game() / f)) << f;
    for (const char* d : {"temp", "dark", "textures", "sprites", "sounds", "brqtest", "brqplus",
                          "brqdata", "gobdata"})
        EXPECT_TRUE(fs::is_directory(brelk() / d)) << d;
    // fs::exists follows symbolic links, so a program name that is a link to a missing target
    // fails here too.
    for (const char* p : {"brelk",    "texlook",  "texout",  "texin",    "pilotfix", "arclist",
                          "pullfile", "arcbuild", "bundler", "lvlnames", "voc2wav",  "frmlook",
                          "sprlook",  "vocplay",  "geoedit", "wav2voc",  "gmdplay",  "gmd2mid",
                          "mid2gmd",  "3do2obj",  "lev2obj", "objlook"})
        EXPECT_TRUE(fs::exists(brelk() / p)) << p;
    // read_symlink returns the link's stored target and throws if geoedit is not a link. Taking
    // the filename leaves the target's directory out of the comparison, so the test does not
    // depend on where the build tree lies.
    EXPECT_EQ(fs::read_symlink(brelk() / "geoedit").filename(), "levmap");
    EXPECT_EQ(fs::file_size(brelk() / "dark" / "brelk.pal"), 768u);
    EXPECT_EQ(fs::file_size(game() / "darkpilo.cfg"), 1068u);
    // On an empty file, index 0 of the string is its terminating null, so the check fails cleanly
    // instead of reading out of bounds.
    EXPECT_EQ(test::read_file(game() / "drive.cd")[0], 'D');

    std::string ini = test::read_file(brelk() / "BRELK.INI");
    // The newline joined to each name requires the closing bracket to end the line; a trailing
    // blank or a carriage return would fail.
    for (const char* section :
         {"[INSTALLED]", "[DOS-DRIVES]", "[TOOLS]", "[BRELK-SECURITY]", "[BRELK-TESTMETHOD]",
          "[BRELK-COLORS]", "[BRELK-BGI]", "[DEFAULT-BGI]", "[TEXLOOK-BGI]", "[TEXLOOK-PAL]",
          "[DEFAULT-PAL]", "[TEXOUT-RGB]"})
        EXPECT_NE(ini.find(std::string(section) + "\n"), std::string::npos) << section;
    EXPECT_NE(ini.find("DIR=C:\\DARK\n"), std::string::npos);
    EXPECT_NE(ini.find("VOCPLAYER=vocplay %s\n"), std::string::npos);

    // Every line of the archive pick list starts with one of the four names
    // and fits the picker's 38 characters (a box 318 pixels wide), uncut.
    for (const auto& l : lines(test::read_file(brelk() / "brqdata" / "gobs.brq"))) {
        EXPECT_LE(l.size(), 38u) << l;
        // If a line has no space, find gives npos and substr takes the whole line, so a bare DARK
        // passes. The first word must match exactly: a line beginning with DARKER is refused.
        std::string first = l.substr(0, l.find(' '));
        EXPECT_TRUE(first == "DARK" || first == "TEXTURES" || first == "SPRITES" ||
                    first == "SOUNDS")
            << l;
    }
}

// The editor and the pager the sample names are installed here (./run
// installs them on a bare system), as the interpreter finds them on PATH.
TEST_F(Sample, TheEditorAndPagerItNamesAreInstalled) {
    std::string ini = test::read_file(brelk() / "BRELK.INI");
    for (const std::string key : {"EDIT=", "PAGE="}) {
        SCOPED_TRACE(key);
        // The leading newline ties the key to the start of a line, so a longer key that merely
        // ends in EDIT= does not match. It also makes at the position of that newline, one before
        // the key.
        size_t at = ini.find("\n" + key);
        ASSERT_NE(at, std::string::npos) << ini;
        // Skips the newline and the key: for EDIT=, five characters long, the command begins at at
        // + 6. The next line cuts it at the end of the line.
        std::string command = ini.substr(at + 1 + key.size());
        command = command.substr(0, command.find('\n'));
        EXPECT_NE(command.find("%s"), std::string::npos) << command;
        // The first word is the program; what follows, such as %s, is its arguments.
        const std::string program = command.substr(0, command.find(' '));
        bool found = false;
        const char* path = std::getenv("PATH");
        std::stringstream dirs(path ? path : "");
        // Walks PATH in order and stops at the first directory with an executable of that name;
        // found is tested before getline, so no further entry is read after a hit. Empty entries
        // are skipped, and an unset PATH gives an empty stream and leaves found false. If the
        // command names an absolute path, the / operator drops dir and that path itself is tested.
        for (std::string dir; !found && std::getline(dirs, dir, ':');)
            found = !dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0;
        EXPECT_TRUE(found) << program << " is not installed";
    }
}

TEST_F(Sample, DarkGobHoldsTheLevelListTextsAndThreeLevels) {
    auto names = entries("dark.gob");
    // Matches a whole name, case included, so the listing must give the names in capitals.
    auto has = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    EXPECT_TRUE(has("JEDI.LVL"));
    EXPECT_TRUE(has("TEXT.MSG"));
    EXPECT_TRUE(has("CRATE.3DO"));
    // Three levels times five extensions: fifteen entries must be present.
    for (const char* level : {"HANGAR", "CANYON", "VAULT"})
        for (const char* ext : {".LEV", ".O", ".INF", ".GOL", ".PAL"})
            EXPECT_TRUE(has(std::string(level) + ext)) << level << ext;
    EXPECT_TRUE(has("HANGAR.CMP"));
    EXPECT_FALSE(has("VAULT.CMP"));  // the level without a light table

    // The level list as the level lister reads it.
    test::TempDir work;
    auto pulled =
        test::run({test::program("pullfile").string(), (game() / "dark.gob").string(), "JEDI.LVL"},
                  {.cwd = work.path()});
    ASSERT_EQ(pulled.exit_code, 0) << pulled.err;
    // Runs in the directory where pullfile has just put JEDI.LVL and finds it by its bare name, so
    // the extraction has to come first.
    auto listed = test::run({test::program("lvlnames").string(), "JEDI.LVL"}, {.cwd = work.path()});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    auto levels = lines(listed.out);
    // Stops the test on a wrong count, since the lines below index the list up to 2.
    ASSERT_EQ(levels.size(), 3u);
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means the
    // line begins with the text. The blank after the name keeps a longer name such as HANGAR2 from
    // passing.
    EXPECT_EQ(levels[0].rfind("HANGAR ", 0), 0u) << levels[0];
    EXPECT_EQ(levels[2].rfind("VAULT ", 0), 0u) << levels[2];
}

TEST_F(Sample, TheLevelsObjectsAreWhole3doObjects) {
    // The crate and the pillar, as the level test copies them, read and
    // exported whole: a box of six quads, the crate's sides textured.
    test::TempDir work;
    auto r = test::run({test::program("pullfile").string(), (game() / "dark.gob").string(),
                        "CRATE.3DO", "PILLAR.3DO"},
                       {.cwd = work.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The texture has to lie beside the objects before the export, which runs in this directory:
    // the last check of the test expects a BRICK.png made from it.
    r = test::run(
        {test::program("pullfile").string(), (game() / "textures.gob").string(), "BRICK.BM"},
        {.cwd = work.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* object : {"CRATE", "PILLAR"}) {
        SCOPED_TRACE(object);
        // Both rounds name the same out.obj. That is harmless because the checks read the
        // program's messages and not the file.
        auto out = test::run({test::program("3do2obj").string(), std::string(object) + ".3DO",
                              "out.obj", (brelk() / "dark" / "brelk.pal").string()},
                             {.cwd = work.path()});
        ASSERT_EQ(out.exit_code, 0) << out.err;
        // A warning fails the test even when the exit code is 0, which is how a partly read object
        // would show.
        EXPECT_EQ(out.err, "");
        EXPECT_NE(out.out.find("(1 objects, 8 vertices, 6 polygons"), std::string::npos) << out.out;
    }
    EXPECT_TRUE(fs::exists(work / "BRICK.png"));  // the crate's texture
}

TEST_F(Sample, TexturesOfEveryKind) {
    test::TempDir work;
    auto r = test::run({test::program("pullfile").string(), (game() / "textures.gob").string(),
                        "BRICK.BM", "SIGNS.BM", "LAMP.BM", "GRATE.BM"},
                       {.cwd = work.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Parses the first 32 bytes of an extracted texture. The lambda returns a value, so a short
    // file cannot end the test here; it is recorded as a failure and then padded with zeros to 32
    // bytes, because a span of fixed length 32 over a shorter buffer would read past its end.
    auto header = [&](const char* name) {
        auto bytes = test::read_bytes(work / name);
        EXPECT_GE(bytes.size(), 32u) << name;
        bytes.resize(std::max<std::size_t>(bytes.size(), 32));
        return texture::parse_bm_header(std::span<const std::uint8_t, 32>(bytes.data(), 32));
    };
    EXPECT_EQ(texture::texlook_kind(header("BRICK.BM")), texture::BmKind::Simple);
    EXPECT_EQ(texture::texlook_kind(header("SIGNS.BM")), texture::BmKind::Multiple);
    // texlook_kind answers Multiple for both SIGNS.BM and LAMP.BM, so the first byte after the
    // 32-byte header is what tells the two apart: zero here, nonzero for the lamp.
    EXPECT_EQ(test::read_bytes(work / "SIGNS.BM")[32], 0);  // plain multiple
    EXPECT_EQ(texture::texlook_kind(header("LAMP.BM")), texture::BmKind::Multiple);
    EXPECT_NE(test::read_bytes(work / "LAMP.BM")[32], 0);  // animated
    auto grate = header("GRATE.BM");
    ASSERT_EQ(texture::texlook_kind(grate), texture::BmKind::Compressed);

    // The compressed texture decodes to the picture it was made from: yellow
    // bars every 16 columns, black elsewhere, 64 pixels a column.
    auto bytes = test::read_bytes(work / "GRATE.BM");
    // The decoder gets the bytes after the header, and the parsed header separately.
    std::vector<std::uint8_t> data(bytes.begin() + 32, bytes.end());
    texture::CompressedBm bm(data, grate);
    ASSERT_EQ(bm.columns(), 64);
    // Columns 0 and 1 lie in the first bar, 5 between bars, 16 at the start of the second bar, and
    // 63 at the far edge, outside a bar.
    for (int c : {0, 1, 5, 16, 63}) {
        std::map<int, std::uint8_t> column;
        // The map is keyed by row, so a row delivered twice counts once. A size of 64 with first
        // key 0 and last key 63 therefore proves that no row is missing and none lies out of
        // range.
        bm.decode_column(c, [&](int row, std::uint8_t v) { column[row] = v; });
        ASSERT_EQ(column.size(), 64u) << c;
        EXPECT_EQ(column.begin()->first, 0);
        EXPECT_EQ(column.rbegin()->first, 63);
        // Bars are three columns wide: 16 % 16 is 0 and gives a bar, 63 % 16 is 15 and does not.
        bool bar = c % 16 < 3;
        // Row 8 is clear of the horizontal bars, so its colour depends on the column alone.
        EXPECT_EQ(column[8] != 0, bar) << c;
        EXPECT_NE(column[1], 0) << c;  // the horizontal bars at rows 0 to 2
    }
}

TEST_F(Sample, TheGameStandInListsTheArchiveItIsGiven) {
    test::TempDir work;
    fs::copy_file(game() / "sprites.gob", work / "testlevl.gob");
    auto r = test::run({(game() / "dark").string(), "-utestlevl.gob"},
                       {.cwd = work.path(), .env = {{"BRELK_KEYS", "x"}}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Loading testlevl.gob: 4 entries"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GUARD.WAX"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Press any key"), std::string::npos);
}

TEST(Mkdemo, RefusesADirectoryThatIsNotEmptyAndMakesAWorkspace) {
    test::TempDir dir;
    test::write_file(dir / "full" / "KEEP.TXT", "mine");
    // The first half: mkdemo must fail on a directory that already holds something and leave the
    // user's file as it was.
    auto r = test::run({test::program("mkdemo").string(), (dir / "full").string()});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(test::read_file(dir / "full" / "KEEP.TXT"), "mine");

    test::write_file(dir / "game" / "DARK.GOB", "GOB\n");
    // HOME points into the test's directory and XDG_DATA_HOME is removed, because a value
    // inherited from the user would take precedence over HOME and lead to the real data directory.
    auto w =
        test::run({test::program("mkdemo").string(), "--workspace", (dir / "ws").string(), "--game",
                   (dir / "game").string()},
                  {.env = {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}}});
    ASSERT_EQ(w.exit_code, 0) << w.err;
    std::string ini = test::read_file(dir / "ws" / "BRELK.INI");
    EXPECT_NE(ini.find("[INSTALLED]\nDIR=" + (dir / "game").string() + "\n"), std::string::npos)
        << ini;
    // This game directory has no DARK.EXE, so no DOS drive is set up. The next test covers the
    // case where there is one.
    EXPECT_EQ(ini.find("[DOS-DRIVES]"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "ws" / "brelk"));
    EXPECT_TRUE(fs::is_directory(dir / "ws" / "gobdata"));
    // The viewers, the player and the map as [L] [M]'s map editor.
    for (const char* p : {"frmlook", "sprlook", "vocplay", "geoedit"})
        EXPECT_TRUE(fs::exists(dir / "ws" / p)) << p;
    EXPECT_EQ(fs::read_symlink(dir / "ws" / "geoedit").filename(), "levmap");
    EXPECT_NE(ini.find("VOCPLAYER=vocplay %s\n"), std::string::npos) << ini;
}

TEST(Mkdemo, AWorkspaceForTheDosGameStartsItInDosBox) {
    struct Case {
        const char* game;     // the game's directory, below the test's
        const char* exe;      // the game's file name
        std::string drive_c;  // below the test's directory
        const char* dir;      // [INSTALLED] DIR
    };
    // In the first case the directory name fits DOS, so drive C is its parent and DIR is C:\DARK.
    // In the second the name has a blank and eleven characters, which DOS cannot express, so the
    // game directory itself becomes drive C and DIR is the root. The second case also spells the
    // program's name in lower case.
    const Case cases[] = {
        {"games/dark", "DARK.EXE", "games", "C:\\DARK"},
        {"games/Dark Forces", "dark.exe", "games/Dark Forces", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        test::TempDir dir;
        const fs::path game = dir / c.game;
        for (const char* gob : {"DARK.GOB", "TEXTURES.GOB", "SPRITES.GOB", "SOUNDS.GOB"})
            test::write_gob(game / gob, {{"A.TXT", test::Bytes{'a'}}});
        // A small program takes the game's place. The TAIL.TXT it leaves in the game directory is
        // the proof that the emulator started it there.
        test::write_bytes(game / c.exe, test::tail_program_exe());
        auto w = test::run(
            {test::program("mkdemo").string(), "--workspace", (dir / "ws").string(), "--game",
             game.string()},
            {.env = {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}}});
        ASSERT_EQ(w.exit_code, 0) << w.err;
        std::string ini = test::read_file(dir / "ws" / "BRELK.INI");
        EXPECT_NE(ini.find(std::string("[INSTALLED]\nDIR=") + c.dir + "\n"), std::string::npos)
            << ini;
        EXPECT_NE(ini.find("[DOS-DRIVES]\nC=" + (dir / c.drive_c).string() + "\n"),
                  std::string::npos)
            << ini;
        EXPECT_NE(ini.find("[DOS-EMULATOR]\nCOMMAND=dosbox\nCONFIG=\nEXIT=1\n"), std::string::npos)
            << ini;

        // [X] starts the game, which writes its empty command tail.
        fs::create_directories(dir / "home");
        // The keys are scripted: x starts the game and {Esc} then leaves BRELK. Without the second
        // one the run would not end by itself.
        auto r = test::run({(dir / "ws" / "brelk").string()},
                           {.cwd = dir / "ws",
                            .env = {{"BRELK_KEYS", "x {Esc}"}, {"HOME", (dir / "home").string()}}});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // Existence is checked first so that the empty string below means an empty command tail
        // and not a missing file.
        ASSERT_TRUE(fs::exists(game / "TAIL.TXT")) << r.out << r.err;
        EXPECT_EQ(test::read_file(game / "TAIL.TXT"), "");
    }
}

// A game directory holding the four archives, which BRELK needs to start.
void write_archives(const fs::path& game) {
    // Callers pass a directory that does not exist yet, so this relies on write_gob creating it.
    // DARK.EXE is left out on purpose; a test that wants the DOS game adds it.
    for (const char* gob : {"DARK.GOB", "TEXTURES.GOB", "SPRITES.GOB", "SOUNDS.GOB"})
        test::write_gob(game / gob, {{"A.TXT", test::Bytes{'a'}}});
}

TEST(Mkdemo, AWorkspaceForAGameWithoutDarkExeWarnsAndStartsNoOtherGame) {
    test::TempDir dir;
    const fs::path game = dir / "games" / "dark";
    write_archives(game);
    // An empty optional removes the variable from the child's environment, while a string sets it.
    const std::map<std::string, std::optional<std::string>> env = {
        {"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", std::nullopt}};
    auto w = test::run({test::program("mkdemo").string(), "--workspace", (dir / "ws").string(),
                        "--game", game.string()},
                       {.env = env});
    ASSERT_EQ(w.exit_code, 0) << w.err;
    // The missing program is a warning only: the exit code above is still 0 and the workspace is
    // made.
    EXPECT_NE(w.err.find("warning: " + game.string() + " holds no DARK.EXE"), std::string::npos)
        << w.err;
    // The workspace's programs lie in the build tree beside the game's
    // stand-in, which [X] does not find (and says so until a key).
    ASSERT_TRUE(fs::exists(test::program("dark")));
    auto r =
        test::run({(dir / "ws" / "brelk").string()},
                  {.cwd = dir / "ws",
                   .env = {{"BRELK_KEYS", "x {Space} {Esc}"}, {"HOME", (dir / "home").string()}}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("DARK stand-in started"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Bad command or file name - dark"), std::string::npos) << r.err;
}

TEST(Mkdemo, AValueBrelkIniCannotHoldOnItsLineIsRefusedAndNothingIsMade) {
    struct Case {
        const char* what;
        std::string game_name;  // the game's directory, below the test's
        bool dark_exe;          // the game's directory holds DARK.EXE
        const char* editor;     // EDITOR, nullptr: unset
        const char* refused;    // the value named in the message
    };
    // Written as they are, these values would spill onto further lines of BRELK.INI and be read as
    // settings or sections. In the second case DARK.EXE is present, so the host's path goes to the
    // C line of [DOS-DRIVES] and the message must name that key instead of DIR.
    const Case cases[] = {
        {"a line break in --game", "game\n[TOOLS]\nEDIT=touch PWNED %s", false, nullptr,
         "[INSTALLED] DIR"},
        {"a line break in --game, the DOS game's drive", "game\nC=x", true, nullptr,
         "[DOS-DRIVES] C"},
        {"a carriage return in --game", "game\rx", false, nullptr, "[INSTALLED] DIR"},
        {"DEL in --game", "game\x7f", false, nullptr, "[INSTALLED] DIR"},
        {"a line break in EDITOR", "game", false, "ed -x\n[TOOLS]\nEDIT=touch PWNED",
         "[TOOLS] EDIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Linux allows line breaks and control characters in file names, so these directories
        // really exist and the refusal cannot come from a missing directory.
        const fs::path game = dir / c.game_name;
        write_archives(game);
        if (c.dark_exe) test::write_bytes(game / "DARK.EXE", test::tail_program_exe());
        // An editor on PATH, as EDITOR names it.
        test::write_file(dir / "bin" / "ed", "");
        // PATH holds the test's bin directory alone and PAGER is unset, so programs and settings
        // of the host cannot change the outcome. The conditional for EDITOR spells out the
        // optional type because both of its branches must agree.
        std::map<std::string, std::optional<std::string>> env = {
            {"HOME", (dir / "home").string()},
            {"XDG_DATA_HOME", std::nullopt},
            {"PATH", (dir / "bin").string()},
            {"PAGER", std::nullopt},
            {"EDITOR", c.editor ? std::optional<std::string>(c.editor) : std::nullopt}};
        auto w = test::run({test::program("mkdemo").string(), "--workspace", (dir / "ws").string(),
                            "--game", game.string()},
                           {.env = env});
        EXPECT_EQ(w.exit_code, 1);
        // The blank after the key makes sure that the message names this key and not a longer one
        // that begins the same way.
        EXPECT_NE(w.err.find(std::string(c.refused) + " "), std::string::npos) << w.err;
        EXPECT_NE(w.err.find("nothing is written"), std::string::npos) << w.err;
        // Neither the workspace nor the home directory may appear, so the values have to be
        // checked before the first directory is created.
        EXPECT_FALSE(fs::exists(dir / "ws"));
        EXPECT_FALSE(fs::exists(dir / "home"));
        EXPECT_FALSE(fs::exists(dir / "PWNED"));
    }
    // The sample too takes EDITOR.
    test::TempDir dir;
    test::write_file(dir / "bin" / "ed", "");
    // The same rule without --workspace: the second line of EDITOR is refused, and the demo
    // directory must not be left behind.
    auto s = test::run({test::program("mkdemo").string(), (dir / "demo").string()},
                       {.env = {{"PATH", (dir / "bin").string()}, {"EDITOR", "ed -x\n[X]"}}});
    EXPECT_EQ(s.exit_code, 1);
    EXPECT_NE(s.err.find("[TOOLS] EDIT "), std::string::npos) << s.err;
    EXPECT_FALSE(fs::exists(dir / "demo"));
}

}  // namespace

namespace {

// Returns the bytes of the first entry with exactly this name. If there is none, the failure is
// recorded and the caller goes on with empty bytes, which its parser then has to reject or report.
test::Bytes entry(const fs::path& archive, const std::string& name) {
    for (auto& [n, bytes] : test::read_gob(archive))
        if (n == name) return bytes;
    ADD_FAILURE() << name << " is not in " << archive;
    return {};
}

}  // namespace

TEST_F(Sample, FramesAndSpritesInTheGamesFormats) {
    const fs::path sprites = game() / "sprites.gob";
    sprite::Fme torch, key;
    // read_fme fills its second argument and returns an error text, empty on success. Stopping
    // here keeps the checks below from reading a half-filled object.
    ASSERT_EQ(sprite::read_fme(entry(sprites, "TORCH.FME"), torch), "");
    ASSERT_EQ(sprite::read_fme(entry(sprites, "KEY.FME"), key), "");
    EXPECT_TRUE(torch.cell.compressed);
    EXPECT_FALSE(key.cell.compressed);
    // The torch stands on its anchor: the cell ends there, centred on it.
    EXPECT_EQ(torch.frame.insert_y, -torch.cell.height);
    EXPECT_EQ(torch.frame.insert_x, -torch.cell.width / 2);

    // actions is an exact count, most_sequences an upper limit on the different sequences among an
    // action's 32 views. With 1 for DROID.WAX, it looks the same from all sides.
    const struct {
        const char* name;
        std::size_t actions, most_sequences;
    } waxes[] = {{"GUARD.WAX", 3, 8}, {"DROID.WAX", 2, 1}};
    for (const auto& w : waxes) {
        sprite::Wax wax;
        ASSERT_EQ(sprite::read_wax(entry(sprites, w.name), wax), "") << w.name;
        ASSERT_EQ(wax.actions.size(), w.actions) << w.name;
        bool coded = false, plain = false, flipped = false;
        // The conditional yields one of the two variables itself, so the assignment sets coded or
        // plain according to the cell. Both flags end up true if the file mixes the two forms.
        for (const auto& c : wax.cells) (c.compressed ? coded : plain) = true;
        for (const auto& f : wax.frames) flipped = flipped || f.flip;
        EXPECT_TRUE(coded) << w.name;
        for (const auto& a : wax.actions) {
            EXPECT_EQ(a.views.size(), 32u) << w.name;
            // The set drops repeated values, so its size is the number of different sequences that
            // the 32 views use.
            std::set<int> distinct(a.views.begin(), a.views.end());
            EXPECT_LE(distinct.size(), w.most_sequences) << w.name;  // views share sequences
            EXPECT_GT(a.frame_rate, 0) << w.name;
        }
        if (std::string(w.name) == "GUARD.WAX") {
            EXPECT_TRUE(plain);
            EXPECT_TRUE(flipped);  // the left side is the right one mirrored
            EXPECT_LT(wax.cells.size(), wax.frames.size());  // frames share cells
        }
    }
}

TEST_F(Sample, LevelsOfRoomsJoinedByDoorsOnTwoLayersWithTheirObjects) {
    for (const char* name : {"HANGAR", "CANYON", "VAULT"}) {
        SCOPED_TRACE(name);
        const level::Lev lev =
            level::read_lev(entry(game() / "dark.gob", std::string(name) + ".LEV"));
        EXPECT_EQ(lev.damaged, 0);
        EXPECT_GE(lev.sectors.size(), 12u);
        std::set<int> layers;
        int adjoins = 0;
        // The index i is needed besides the sector, since a neighbour's wall is expected to name
        // this sector by number.
        for (std::size_t i = 0; i < lev.sectors.size(); ++i) {
            const auto& s = lev.sectors[i];
            layers.insert(s.layer);
            EXPECT_GE(s.walls.size(), 3u);
            // The modulo wraps the last wall round to the first: with four walls, k = 3 is
            // compared with wall 0.
            for (std::size_t k = 0; k < s.walls.size(); ++k) {
                const auto& w = s.walls[k];
                // Walls close the outline: each ends where the next begins.
                EXPECT_EQ(w.right, s.walls[(k + 1) % s.walls.size()].left);
                // A negative adjoin means that the wall has no sector behind it, so there is
                // nothing to compare.
                if (w.adjoin < 0) continue;
                ++adjoins;
                // The wall on the other side names this one back, same ends.
                const auto& other = lev.sectors[w.adjoin];
                // The mirror index comes from the file, so its range is asserted before it is used
                // to index the neighbour's walls.
                ASSERT_GE(w.mirror, 0);
                ASSERT_LT(w.mirror, static_cast<int>(other.walls.size()));
                const auto& m = other.walls[w.mirror];
                EXPECT_EQ(m.adjoin, static_cast<int>(i));
                // The two sectors run along their shared wall in opposite directions, so the
                // neighbour's left corner is this wall's right one. x is compared at one end and z
                // at the other.
                EXPECT_EQ(other.vertices[m.left].x, s.vertices[w.right].x);
                EXPECT_EQ(other.vertices[m.right].z, s.vertices[w.left].z);
            }
        }
        EXPECT_EQ(layers.size(), 2u);
        // An opening is counted once from each side, so 12 stands for at least six openings
        // between sectors.
        EXPECT_GE(adjoins, 12);

        const level::Objects objects =
            level::read_objects(entry(game() / "dark.gob", std::string(name) + ".O"));
        EXPECT_EQ(objects.damaged, 0);
        std::set<std::string> classes;
        for (const auto& o : objects.objects) {
            classes.insert(o.class_name);
            // Objects of these two classes are let through without a file; for the others the data
            // must lead to a file name.
            if (o.class_name != "SPIRIT" && o.class_name != "SAFE") {
                EXPECT_NE(objects.file_of(o), "") << o.class_name << " " << o.data;
            }
        }
        EXPECT_GE(classes.size(), 5u);
    }
}
