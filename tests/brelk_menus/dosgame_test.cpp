// The game as a real DOS program, run by BRELK in DOSBox without a display:
// [X] Launch and [L] [T] Test level, on a drive and in a host directory, and
// what DOSBox reads of its configuration. The game is a small .COM program
// that stores its command tail in TAIL.TXT and, when TESTLEVL.GOB opens,
// makes GOBSEEN.TXT.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "tests/brelk_menus/fixture.hpp"
#include "tests/support/dosprog.hpp"

namespace menus_test {
namespace {

struct DosGame : Brelk {
    // Installs the program as the game, beside the Linux stand-in "dark",
    // which it wins over.
    DosGame() { test::write_bytes(game() / "DARK.COM", test::tail_program_com()); }
    void host_path_installation(const std::string& extra = "") {
        test::write_file(brelk() / "BRELK.INI",
                         "[INSTALLED]\r\nDIR=" + game().string() +
                             "\r\n[TOOLS]\r\nEDIT=editor %s\r\n[BRELK-BGI]\r\n.BGI=SVGA256\r\n"
                             "MODE=2\r\n" +
                             extra);
    }
    fs::path tail() const { return test::find_ci(game(), "TAIL.TXT"); }
    bool gob_seen() const { return !test::find_ci(game(), "GOBSEEN.TXT").empty(); }
};

// [X], then [L] [T] packed and direct, with the installation given as
// C:\DARK on drive C or as a host path.
void launch_and_test(bool host_path) {
    struct Case {
        const char* what;
        const char* keys;
        const char* test_as_gob;
        std::string tail;
        bool gob;     // testlevl.gob in the installation, seen by the game
        bool copied;  // the level's files copied into the installation
    };
    const Case cases[] = {
        {"[X]", "x {Esc}", "1", "", false, false},
        {"[L] [T] packed", "l c {Enter} t {Esc} {Esc}", "1", " -utestlevl.gob", true, false},
        {"[L] [T] direct", "l c {Enter} t {Esc} {Esc}", "0", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DosGame b;
        std::string method =
            std::string("[BRELK-TESTMETHOD]\r\nTEST_AS_GOB=") + c.test_as_gob + "\r\n";
        if (host_path)
            b.host_path_installation(method);
        else
            b.write_ini(method);
        test::RunResult r = b.run(c.keys);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_FALSE(b.tail().empty()) << r.out << r.err;
        EXPECT_EQ(test::read_file(b.tail()), c.tail);
        EXPECT_EQ(b.gob_seen(), c.gob);
        EXPECT_EQ(!test::find_ci(b.game(), "TESTLEVL.GOB").empty(), c.gob);
        EXPECT_EQ(!test::find_ci(b.game(), "OUTPOST.LEV").empty(), c.copied);
        EXPECT_TRUE(b.records().empty()) << "the Linux stand-in ran";
    }
}

TEST(DosGame, LaunchAndTestLevelOnDriveC) {
    launch_and_test(false);
}

TEST(DosGame, LaunchAndTestLevelInAHostDirectory) {
    launch_and_test(true);
}

// An [autoexec] that mounts `dir` and makes a directory `name` there.
std::string writing_autoexec(char letter, const fs::path& dir, const std::string& name) {
    return std::string("[autoexec]\nmount ") + letter + " \"" + dir.string() + "\"\n" + letter +
           ":\nmd " + name + "\n";
}

bool is_empty_dir(const fs::path& dir) {
    return fs::is_directory(dir) && fs::is_empty(dir);
}

TEST(DosGame, NoDosboxConfOfTheGameOrAModIsRead) {
    DosGame b;
    const fs::path outside = b.root() / "outside";
    fs::create_directories(outside);
    const std::string hostile = writing_autoexec('X', outside, "PWNED");
    const std::string mods = writing_autoexec('X', outside, "MODPWNED");
    test::write_file(b.game() / "dosbox.conf", hostile);
    test::write_file(b.brelk() / "brqplus" / "dosbox.conf", mods);
    // DOSBox started as it was before, in the game's directory with nothing
    // of its own, takes that file and writes outside.
    fs::create_directories(b.root() / "home");
    test::RunResult plain = test::run({"/usr/bin/dosbox", "-c", "exit"},
                                      {.cwd = b.game(),
                                       .env = {{"SDL_VIDEODRIVER", "dummy"},
                                               {"SDL_AUDIODRIVER", "dummy"},
                                               {"HOME", (b.root() / "home").string()}}});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    ASSERT_FALSE(test::find_ci(outside, "PWNED").empty()) << "the hostile file is no test";
    fs::remove_all(outside / test::find_ci(outside, "PWNED").filename());

    struct Case {
        const char* what;
        const char* keys;
        const char* test_as_gob;
    };
    for (const Case& c :
         {Case{"[X]", "x {Esc}", "1"}, Case{"[L] [T] direct", "l c {Enter} t {Esc} {Esc}", "0"}}) {
        SCOPED_TRACE(c.what);
        b.write_ini(std::string("[BRELK-TESTMETHOD]\r\nTEST_AS_GOB=") + c.test_as_gob + "\r\n");
        fs::remove(b.tail());
        test::RunResult r = b.run(c.keys);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(b.tail().empty()) << "the game did not run\n" << r.out << r.err;
        EXPECT_TRUE(is_empty_dir(outside)) << "DOSBox wrote outside BRELK's drives";
    }
    // The direct test put the mod's file in the game's directory.
    EXPECT_EQ(test::read_file(b.game() / "dosbox.conf"), mods);
}

TEST(DosGame, TenDrivesTheProgramRunsAndDosboxEnds) {
    DosGame b;
    std::string drives;
    for (char letter = 'D'; letter <= 'L'; ++letter) {
        const std::string name(1, static_cast<char>(std::tolower(letter)));
        fs::create_directories(b.root() / name);
        drives += std::string(1, letter) + "=../" + name + "\r\n";
    }
    b.write_ini(drives);
    test::RunResult r = b.run("x {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_FALSE(b.tail().empty()) << r.out << r.err;
    EXPECT_EQ(test::read_file(b.tail()), "");
}

TEST(DosGame, TheUsersOwnSettingsAndConfigRunBeforeBrelks) {
    DosGame b;
    const fs::path mine = b.root() / "mine";
    fs::create_directories(mine);
    // The user's own DOSBox settings, as DOSBox itself names and makes them.
    fs::create_directories(b.root() / "home");
    test::RunResult made = test::run({"/usr/bin/dosbox", "-printconf"},
                                     {.env = {{"SDL_VIDEODRIVER", "dummy"},
                                              {"SDL_AUDIODRIVER", "dummy"},
                                              {"HOME", (b.root() / "home").string()}}});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    std::string userconf = made.out.substr(0, made.out.find('\n'));
    ASSERT_TRUE(fs::exists(userconf)) << made.out;
    std::ofstream(userconf, std::ios::app) << "\n" << writing_autoexec('W', mine, "USERCONF");
    test::write_file(b.root() / "user.conf", writing_autoexec('Y', mine, "CONFIG"));
    b.write_ini("[DOS-EMULATOR]\r\nCONFIG=" + (b.root() / "user.conf").string() + "\r\n");
    test::RunResult r = b.run("x {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Both ran, and BRELK's [autoexec] after them: it ends DOSBox.
    EXPECT_FALSE(test::find_ci(mine, "USERCONF").empty());
    EXPECT_FALSE(test::find_ci(mine, "CONFIG").empty());
    EXPECT_FALSE(b.tail().empty()) << r.out << r.err;
}

TEST(DosGame, AnEmptyEmulatorCommandSaysSoAndRunsNothing) {
    DosGame b;
    b.write_ini("[DOS-EMULATOR]\r\nCOMMAND=\r\n");
    // A key after the message, which waits for it.
    test::RunResult r = b.run("x {Space} {Esc}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot run dark: a DOS program, and [DOS-EMULATOR] COMMAND is empty"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(b.tail().empty());
    EXPECT_TRUE(b.records().empty());
}

}  // namespace
}  // namespace menus_test
