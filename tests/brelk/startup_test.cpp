// Start-up of the built brelk: the run lock, the command line, BRELK.INI and
// the archives on the hard disk and the CD, each failure with its exit code.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/brelk/install.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"

namespace brelk_test {
namespace {

// Compared byte for byte with the whole standard output, so the trailing blank line counts too,
// here and in the texts below.
const char kNoIni[] = "BRELK can't find BRELK.INI\nPlease restore and reconfigure it.\n\n";
const char kIncoherent[] =
    "BRELK can't find coherent values for .BGI and MODE !\n"
    "Please reconfigure the [DEFAULT-BGI] or [BRELK-BGI] sections of BRELK.INI .\n\n";
const char kNoDriveCd[] =
    "BRELK can't find drive.cd in your install dir.\nIt needs it to find your CD files.\n"
    "Try to launch the game, as this will recreate it.\nAborting...\n";

// The whole message with the archive's name put in; a caller compares it with the full output, so
// a second archive named anywhere would fail the test.
std::string not_on_cd(const std::string& name) {
    return "BRELK can't find " + name +
           " on the CD.\nIf you have inserted the wrong CD, replace it and restart BRELK.\n"
           "Else you may have a software / hardware / CD support problem.\nAborting...\n";
}

// The lock is written by hand, with no process behind it: its presence alone must refuse the
// start. The refused run must also leave the file as it was, since the lock belongs to the other
// instance.
TEST(Startup, AnotherInstanceKeepsItsLock) {
    Install in;
    test::write_file(in.brelk() / "brelk.run", "BRELK is already RUNNING!");
    auto r = in.run("{Esc}");
    EXPECT_EQ(r.exit_code, 50);
    EXPECT_EQ(r.out,
              "BRELK is already RUNNING!\n Please quit the shell.\n\n"
              "[if you're getting this erroneously, delete the file brelk.run]\n\n");
    EXPECT_EQ(test::read_file(in.brelk() / "brelk.run"), "BRELK is already RUNNING!");
}

// One way for start-up to fail, with the exit code and the exact output expected. The name becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct Failure {
    const char* name;
    const char* ini;  // nullptr: no BRELK.INI at all
    std::vector<std::string> args;
    int code;
    std::string out;
};

// Has no state of its own; it ties the rows at the end to both tests below, so a new row is
// checked on standard output and on the screen.
class StartupFailure : public testing::TestWithParam<Failure> {};

TEST_P(StartupFailure, EndsWithItsCodeAndRemovesTheLock) {
    const Failure& f = GetParam();
    Install in;
    // A null ini and an empty one are different cases: null removes the file and expects code 10,
    // while "" leaves an empty file and expects code 40.
    if (f.ini)
        test::write_file(in.brelk() / "BRELK.INI", f.ini);
    else
        fs::remove(in.brelk() / "BRELK.INI");
    // No key is waited for: the script is empty.
    auto r = in.run("", f.args);
    EXPECT_EQ(r.exit_code, f.code);
    EXPECT_EQ(r.out, f.out);
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
    // No screenshot shows that the failure came before any screen was drawn.
    EXPECT_TRUE(in.screenshots().empty());
}

// From the desktop entry no terminal shows standard output: the same lines
// show on a screen of their own until a key, the code unchanged.
TEST_P(StartupFailure, ShowsItsLinesOnTheScreenWhenStartedFromTheDesktop) {
    const Failure& f = GetParam();
    Install in;
    if (f.ini)
        test::write_file(in.brelk() / "BRELK.INI", f.ini);
    else
        fs::remove(in.brelk() / "BRELK.INI");
    // The single key x answers the wait under the message. The run must then end with the
    // failure's own code, not with 0 for a key well received.
    auto r = in.run("x", f.args, {{"BRELK_STARTUP_WINDOW", "1"}});
    EXPECT_EQ(r.exit_code, f.code);
    EXPECT_EQ(r.out, f.out);
    const auto shots = in.screenshots();
    // Exactly one screen, and an assertion because shots[0] is read next.
    ASSERT_EQ(shots.size(), 1u);
    auto shot = test::read_png(shots[0]);
    ASSERT_TRUE(shot);
    const std::vector<std::string> lines = test::lines(f.out);
    // The lines are 12 pixels apart, starting at 12: the second is looked for at 24, the third at
    // 36.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(test::shows_text(*shot, 8, 12 + 12 * static_cast<int>(i), lines[i], 15, 0))
            << lines[i];
    // One key short: the script ends at that wait.
    r = in.run("", f.args, {{"BRELK_STARTUP_WINDOW", "1"}});
    // 99 is the code of a run whose key script runs out at a key wait, so it proves that the
    // screen really waits and does not just flash by.
    EXPECT_EQ(r.exit_code, 99);
}

// Argument has a usable BRELK.INI, so only the extra word can be what fails. DriverWithoutMode has
// no [DEFAULT-BGI] to fall back to. In ModeAbsentInBoth, MODE=30000 must count as no mode, and the
// default section has none either; compare MODE=9 below, which gets as far as a graphics error.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    testing::Values(
        Failure{"Argument", "[BRELK-BGI]\n.BGI=SVGA256\nMODE=2\n", {"x"}, 20, "Usage is BRELK\n"},
        Failure{"NoIni", nullptr, {}, 10, kNoIni}, Failure{"EmptyIni", "", {}, 40, kIncoherent},
        Failure{"DriverWithoutMode", "[BRELK-BGI]\n.BGI=SVGA256\n", {}, 40, kIncoherent},
        Failure{"ModeAbsentInBoth",
                "[BRELK-BGI]\n.BGI=SVGA256\nMODE=30000\n[DEFAULT-BGI]\n.BGI=SVGA256\n",
                {},
                40,
                kIncoherent}),
    [](const auto& info) { return info.param.name; });

TEST(Startup, DirectoryTooLongToReturnToIsRefused) {
    // The menus return with "cd DIR", a command line of at most 126
    // characters: a directory of 123 characters is fine, one of 124 is not.
    Install in;
    // "cd " takes 3 characters: 3 + 123 = 126 just fits, 3 + 124 = 127 is one too many.
    for (const std::size_t length : {std::size_t{123}, std::size_t{124}}) {
        SCOPED_TRACE(length);
        fs::path dir = in.root() / ("long" + std::to_string(length));
        // The length so far, plus the slash that the next /= adds. With a 30 character root,
        // "/long123" makes 38, base is 39, and 84 letters d bring the path to 123.
        const std::size_t base = dir.string().size() + 1;
        // Both are unsigned: with a root that is too long, length - base would wrap round to a
        // huge count.
        ASSERT_LT(base, length);
        dir /= std::string(length - base, 'd');
        ASSERT_EQ(dir.string().size(), length);
        fs::create_directories(dir);
        test::write_file(dir / "BRELK.INI", "[INSTALLED]\r\nDIR=" + in.game().string() +
                                                "\r\n[BRELK-BGI]\r\n.BGI=SVGA256\r\nMODE=2\r\n");
        fs::create_symlink(test::program("brelk"), dir / "brelk");
        // Started directly rather than through the installation's own run, because both the
        // program's path and the current directory have to be the long one.
        const auto r = test::run(
            {(dir / "brelk").string()},
            {.cwd = dir, .env = {{"BRELK_KEYS", "{Esc}"}, {"BRELK_KEYS_FILE", std::nullopt}}});
        if (length == 123) {
            EXPECT_EQ(r.exit_code, 0) << r.out;
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.exit_code, 60);
            // Only the start and the end of the message are fixed here; the explanation between
            // them is free to change.
            EXPECT_TRUE(r.out.starts_with("BRELK can't work from " + dir.string() + ":\n"))
                << r.out;
            EXPECT_TRUE(
                r.out.ends_with("Move BRELK to a directory with a shorter, plain name.\n\n"))
                << r.out;
        }
        EXPECT_FALSE(fs::exists(dir / "brelk.run"));
    }
}

// Driver and mode are taken as a pair. Keeping NOSUCH and borrowing only the mode would leave a
// driver that cannot start; the 640 by 400 picture shows that SVGA256 with MODE=1 was used.
TEST(Startup, FallsBackToTheDefaultDriverForBothValues) {
    Install in;
    // [BRELK-BGI] without MODE: both values come from [DEFAULT-BGI].
    test::write_file(in.brelk() / "BRELK.INI",
                     "[INSTALLED]\nDIR=C:\\DARK\n[BRELK-BGI]\n.BGI=NOSUCH\n"
                     "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=1\n[DOS-DRIVES]\nC=../c\n");
    auto r = in.run("{Esc}");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    auto shots = in.screenshots();
    ASSERT_FALSE(shots.empty());
    const auto s = test::read_png(shots.front());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 400);
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

TEST(Startup, GraphicsThatCannotStartEndWith40) {
    Install in;
    // A mode the driver lacks.
    test::write_file(in.brelk() / "BRELK.INI",
                     "[INSTALLED]\nDIR=C:\\DARK\n[BRELK-BGI]\n.BGI=SVGA256\nMODE=9\n"
                     "[DOS-DRIVES]\nC=../c\n");
    auto r = in.run("{Esc}");
    EXPECT_EQ(r.exit_code, 40);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind("\n\n\n\nGraphic Error : -10 \n", 0), 0u) << r.out;
    // The prefix and one more newline are what an empty explanation would give; a longer output
    // means that some text follows the error number.
    EXPECT_GT(r.out.size(), std::string("\n\n\n\nGraphic Error : -10 \n\n").size());
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

TEST(Startup, HeadlessMenuLoadsNoSdl) {
    Install in;
    test::LoadRecord record;
    auto r = in.run("{Esc}", {}, record.env());
    EXPECT_FALSE(in.screenshots().empty()) << r.out;
    auto libraries = record.libraries();
    // Shows that the record of loaded libraries works; with an empty record the loop below would
    // pass without checking anything.
    EXPECT_NE(std::find(libraries.begin(), libraries.end(), "libc.so.6"), libraries.end());
    for (const auto& l : libraries) EXPECT_EQ(l.find("libSDL"), std::string::npos) << l;
}

TEST(Startup, AWindowWithoutAUsableSdlEndsWith40AndSaysWhy) {
    Install in;
    // Not a library at all, found first by the loader.
    test::write_file(in.root() / "lib" / "libSDL2-2.0.so.0", "not a library\n");
    auto r = in.run("{Esc}", {},
                    {{"BRELK_VIDEO", "window"}, {"LD_LIBRARY_PATH", (in.root() / "lib").string()}});
    EXPECT_EQ(r.exit_code, 40);
    // Only the fixed part is looked for, as the reason after it is the loader's own wording.
    EXPECT_NE(r.out.find("cannot load SDL2: "), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

// As over ssh: SDL would fall back to a screen nobody sees and wait for its keys.
TEST(Startup, WithoutADisplayTheWindowEndsWith40AndSaysSo) {
    Install in;
    // With BRELK_VIDEO unset the window is the default. SDL_VIDEODRIVER is unset too, so that a
    // value from the tester's environment cannot choose a driver that needs no display.
    auto r = in.run("{Esc}", {},
                    {{"BRELK_VIDEO", std::nullopt},
                     {"DISPLAY", std::nullopt},
                     {"WAYLAND_DISPLAY", std::nullopt},
                     {"SDL_VIDEODRIVER", std::nullopt}});
    EXPECT_EQ(r.exit_code, 40);
    EXPECT_EQ(r.out,
              "\n\n\n\nGraphic Error : -2 \nThe graphics window cannot be opened: no display was "
              "found (set DISPLAY, or BRELK_VIDEO=headless)\n");
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

// An archive not on the disk is looked for on the CD, whose drive is named by drive.cd; without
// that file the search ends there, with code 30.
TEST(Startup, MissingArchiveWithoutDriveCd) {
    Install in;
    fs::remove(in.game() / "sprites.gob");
    auto r = in.run("{Esc}");
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_EQ(r.out, kNoDriveCd);
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

TEST(Startup, MessageNamesTheLastArchiveMissingOnTheCd) {
    Install in;
    for (const char* name : {"textures.gob", "sprites.gob", "sounds.gob"})
        fs::remove(in.game() / name);
    test::write_file(in.game() / "drive.cd", "E");
    // Of the three archives removed, sprites.gob alone is on the CD. Textures.gob and sounds.gob
    // are both missing, and the message names just the later one.
    fs::copy_file(in.root() / "c" / "DARK" / "dark.gob", in.cd() / "sprites.gob");
    auto r = in.run("{Esc}");
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_EQ(r.out, not_on_cd("sounds.gob"));
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

TEST(Startup, ArchivesComeFromTheDiskAndTheCd) {
    Install in;
    for (const char* name : {"textures.gob", "sprites.gob", "sounds.gob"}) {
        // Moved, not copied, so the disk cannot supply them; dark.gob stays there and must still
        // be found on C.
        fs::rename(in.game() / name, in.cd() / name);
    }
    test::write_file(in.game() / "drive.cd", "E:\\");
    // [G] [X] on each archive shows which path was found for it.
    auto r = in.run(
        "g x {Enter} {Esc} x {Down} {Enter} {Esc} x {Down} {Down} {Enter} {Esc} "
        "x {Down} {Down} {Down} {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    std::vector<std::string> listings;
    for (const auto& c : in.commands())
        if (c.rfind("arclist", 0) == 0) listings.push_back(c);
    // The order follows the keys: each x opens the list at its top, and 0, 1, 2 and 3 Downs pick
    // the four archives in turn.
    EXPECT_EQ(listings, (std::vector<std::string>{
                            "arclist C:\\DARK\\dark.gob /r | sort > temp\\gobdir.$$$",
                            "arclist E:\\dark\\textures.gob /r | sort > temp\\gobdir.$$$",
                            "arclist E:\\dark\\sprites.gob /r | sort > temp\\gobdir.$$$",
                            "arclist E:\\dark\\sounds.gob /r | sort > temp\\gobdir.$$$"}));
}

TEST(Startup, LockIsRemovedWhenTheKeyScriptEnds) {
    Install in;
    // The g is taken, then the script runs out at the next key wait: an end from inside a menu,
    // not through the main menu's Esc.
    auto r = in.run("g");
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

TEST(Startup, LockIsRemovedOnSigterm) {
    Install in;
    // COMSPEC is a program that ends its parent, brelk, with SIGTERM.
    auto r = in.run("z {Esc}", {}, {{"COMSPEC", (in.brelk() / "killer").string()}});
    // 15 is SIGTERM, so the parent sees 143, the shell's way of telling an end by a signal.
    EXPECT_EQ(r.exit_code, 128 + 15);
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

TEST(Startup, LockExistsWhileBrelkRuns) {
    Install in;
    auto r = in.run("z {Esc}");
    ASSERT_EQ(r.exit_code, 0);
    // The shell started from BRELK sees the lock; it is gone after the end.
    EXPECT_NE(in.record().find("run comspec\ncwd " + in.brelk().string() + "\nlock 1\n"),
              std::string::npos)
        << in.record();
    EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
}

}  // namespace
}  // namespace brelk_test
