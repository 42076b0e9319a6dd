// The game as a real DOS program, run by BRELK in DOSBox without a display:
// [X] Launch and [L] [T] Test level, on a drive and in a host directory.
// The game is a small .COM program that stores its command tail in TAIL.TXT
// and, when TESTLEVL.GOB opens, makes GOBSEEN.TXT.
#include <gtest/gtest.h>

#include <cctype>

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

TEST(DosGame, AnEmptyEmulatorCommandSaysSoAndRunsNothing) {
    DosGame b;
    b.write_ini("[DOS-EMULATOR]\r\nCOMMAND=\r\n");
    test::RunResult r = b.run("x {Esc}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot run dark: a DOS program, and [DOS-EMULATOR] COMMAND is empty"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(b.tail().empty());
    EXPECT_TRUE(b.records().empty());
}

}  // namespace
}  // namespace menus_test
