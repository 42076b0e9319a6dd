// How a DOS program is started in DOSBox: the drives mounted, the current
// drive and directory, the program's DOS path, its command tail, and what
// can never reach DOSBox's shell.
#include <gtest/gtest.h>

#include "platform/dos/dosbox.hpp"

namespace {

using dos::DosEmulator;
using dos::cmd::dosbox_launch;
using dos::cmd::DosMachine;
using Argv = std::vector<std::string>;

// Builds the machine a launch starts from. Letters must be upper-case, because each one is turned
// into an index: 'C' lands in roots[2]. A current drive of 0 stands for none, and the cases that
// use it leave dir empty and give the working directory by its host path alone.
DosMachine machine(std::vector<std::pair<char, std::string>> drives, char current,
                   std::vector<std::string> dir, std::string cwd) {
    DosMachine m;
    for (const auto& [letter, root] : drives) m.roots[letter - 'A'] = root;
    m.drive = current;
    m.dir = std::move(dir);
    m.cwd = std::move(cwd);
    return m;
}

// Passed to every launch and expected back as the last -conf argument, behind a configuration file
// the user has set. The tests compare text only, so the file need not exist.
constexpr const char* kOwn = "/tmp/brelk-dosbox-x/brelk.conf";

// Each case compares the whole argument list and the whole configuration text, so the order of
// mounts, the drive change, cd, the program and exit all count. DOSBox itself is not started.
TEST(DosBox, DrivesDirectoryProgramAndTail) {
    struct Case {
        const char* what;
        // An empty {} keeps the defaults, which the expected results show to be the command
        // "dosbox", no further configuration and an exit line at the end.
        DosEmulator emulator;
        DosMachine machine;
        std::string program;
        Argv words;
        // Adds the two dummy SDL drivers to the environment and forces the exit line, even where
        // the emulator's exit setting is false.
        bool headless;
        Argv argv;
        std::string config;  // BRELK's configuration
    };
    // D's root ends in a slash here, while the expected mount lines have it without one. The
    // directory "dark" is given in lower case and must come out as \DARK.
    const DosMachine game = machine({{'C', "/g/c"}, {'D', "/g/cd/"}}, 'C', {"dark"}, "/g/c/dark");
    // The program's DOS path is what remains of its host path below a drive's root:
    // /g/c/dark/dark.exe below /g/c gives C:\DARK\DARK.EXE. With several matching roots the
    // longest wins, so /b/tools names the program F:\GEOEDIT.EXE although /b on C: shows it too. A
    // directory that no drive shows takes the first free letter from C: with C and E in use that
    // is D, and its mount line stands between theirs. A root matches whole path components only,
    // so /g/game does not show /g/game2.
    const Case cases[] = {
        {"the game on its drive, packed test",
         {},
         game,
         "/g/c/dark/DARK.COM",
         {"-utestlevl.gob"},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/g/c\"\nmount D \"/g/cd\"\nC:\ncd \\DARK\n"
         "C:\\DARK\\DARK.COM -utestlevl.gob\nexit\n"},
        {"no arguments, a configuration and options of the emulator's own",
         {.command = "/opt/dosbox -fullscreen", .config = "/home/me/dosbox.conf"},
         game,
         "/g/c/dark/dark.exe",
         {},
         false,
         {"/opt/dosbox", "-fullscreen", "-userconf", "-conf", "/home/me/dosbox.conf", "-conf",
          kOwn},
         "[autoexec]\nmount C \"/g/c\"\nmount D \"/g/cd\"\nC:\ncd \\DARK\nC:\\DARK\\DARK.EXE\n"
         "exit\n"},
        {"EXIT 0 leaves DOSBox open",
         {.exit = false},
         game,
         "/g/c/dark/DARK.COM",
         {"a", "b"},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/g/c\"\nmount D \"/g/cd\"\nC:\ncd \\DARK\nC:\\DARK\\DARK.COM a "
         "b\n"},
        {"headless, EXIT 0 still closes",
         {.exit = false},
         game,
         "/g/c/dark/DARK.COM",
         {},
         true,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/g/c\"\nmount D \"/g/cd\"\nC:\ncd \\DARK\nC:\\DARK\\DARK.COM\n"
         "exit\n"},
        {"a host-path directory at the first free letter from C",
         {},
         machine({{'C', "/x"}, {'E', "/e"}}, 0, {}, "/home/me/Dark Forces"),
         "/home/me/Dark Forces/DARK.EXE",
         {"-u"},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/x\"\nmount D \"/home/me/Dark Forces\"\nmount E \"/e\"\nD:\n"
         "cd \\\nD:\\DARK.EXE -u\nexit\n"},
        {"no drives at all",
         {},
         machine({}, 0, {}, "/games/dark"),
         "/games/dark/DARK.EXE",
         {},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/games/dark\"\nC:\ncd \\\nC:\\DARK.EXE\nexit\n"},
        {"a directory DOS cannot name is mounted on its own",
         {},
         machine({{'C', "/g"}}, 'C', {"Dark Forces"}, "/g/Dark Forces"),
         "/g/Dark Forces/DARK.EXE",
         {},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/g\"\nmount D \"/g/Dark Forces\"\nD:\ncd \\\nD:\\DARK.EXE\n"
         "exit\n"},
        {"a program off the drives gets a letter of its own",
         {},
         machine({{'C', "/b"}, {'F', "/b/tools"}}, 'C', {}, "/b"),
         "/usr/local/dos/GEOEDIT.EXE",
         {"dark\\SECBASE.LEV"},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/b\"\nmount D \"/usr/local/dos\"\nmount F \"/b/tools\"\nC:\n"
         "cd \\\nD:\\GEOEDIT.EXE dark\\SECBASE.LEV\nexit\n"},
        {"the deepest drive that shows the program names it",
         {},
         machine({{'C', "/b"}, {'F', "/b/tools"}}, 'C', {}, "/b"),
         "/b/tools/GEOEDIT.EXE",
         {},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/b\"\nmount F \"/b/tools\"\nC:\ncd \\\nF:\\GEOEDIT.EXE\nexit\n"},
        {"a root that is a string prefix of the program's directory does not show it",
         {},
         machine({{'C', "/g/game"}}, 'C', {}, "/g/game"),
         "/g/game2/DARK.EXE",
         {},
         false,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/g/game\"\nmount D \"/g/game2\"\nC:\ncd \\\nD:\\DARK.EXE\n"
         "exit\n"},
        {"ten drives: every mount, then the program and exit",
         {},
         machine({{'C', "/d/c"},
                  {'D', "/d/d"},
                  {'E', "/d/e"},
                  {'F', "/d/f"},
                  {'G', "/d/g"},
                  {'H', "/d/h"},
                  {'I', "/d/i"},
                  {'J', "/d/j"},
                  {'K', "/d/k"},
                  {'L', "/d/l"}},
                 'L', {"dark"}, "/d/l/dark"),
         "/d/l/dark/DARK.EXE",
         {"-u"},
         true,
         {"dosbox", "-userconf", "-conf", kOwn},
         "[autoexec]\nmount C \"/d/c\"\nmount D \"/d/d\"\nmount E \"/d/e\"\nmount F \"/d/f\"\n"
         "mount G \"/d/g\"\nmount H \"/d/h\"\nmount I \"/d/i\"\nmount J \"/d/j\"\n"
         "mount K \"/d/k\"\nmount L \"/d/l\"\nL:\ncd \\DARK\nL:\\DARK\\DARK.EXE -u\nexit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto launch =
            dosbox_launch(c.emulator, c.machine, c.program, c.words, c.headless, kOwn, error);
        // An ASSERT ends the whole test, not just this case, since the lines below dereference
        // launch.
        ASSERT_TRUE(launch) << error;
        EXPECT_EQ(launch->argv, c.argv);
        EXPECT_EQ(launch->config, c.config);
        EXPECT_EQ(launch->env,
                  c.headless ? Argv({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}) : Argv{});
    }
}

// The configuration text is run line by line as DOS commands, so a line break, a redirection or a
// %NAME% in an argument or a root could change what is run. Each such input must make the launch
// fail with a message that tells which part was at fault.
TEST(DosBox, WhatCouldAddACommandIsRefused) {
    const std::string kLong(125, 'x');  // with its blank, a tail of 126 bytes
    struct Case {
        Argv words;
        std::string c_root;  // drive C's root
        std::string program;
        // Only a part of the message, looked for with find, so the wording around it may change.
        const char* error;  // nullptr: accepted
    };
    // The tail counts a blank before each word. "a" with the 123 characters of substr(2) makes 1 +
    // 1 + 1 + 123 = 126 bytes and is accepted; substr(1) is one longer and makes 127. A root of a
    // slash and 399 letters is exactly 400 bytes and passes, while 400 letters make 401. Of the
    // program names, DARKFORCES has more than eight characters, DARK has no extension, .BIN is not
    // a program's and DA RK holds a blank.
    const Case cases[] = {
        {{kLong}, "/c", "/c/DARK.EXE", nullptr},
        {{kLong + "y"}, "/c", "/c/DARK.EXE", "longer than the 126 bytes"},
        {{"a", kLong.substr(2)}, "/c", "/c/DARK.EXE", nullptr},
        {{"a", kLong.substr(1)}, "/c", "/c/DARK.EXE", "longer than the 126 bytes"},
        {{"100%"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"%PATH%"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"say\"x"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"a>b"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"a<b"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"a|b"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"x\rdel *.*"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"x\ndel *.*"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"x\x01"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"x\x7f"}, "/c", "/c/DARK.EXE", "an argument holds"},
        {{"ok"}, "/c%TEMP%", "/c%TEMP%/DARK.EXE", "drive C: holds"},
        {{"ok"}, "/c\"", "/c\"/DARK.EXE", "drive C: holds"},
        {{"ok"}, "/c\nmount", "/c\nmount/DARK.EXE", "drive C: holds"},
        {{"ok"}, "/" + std::string(399, 'c'), "/" + std::string(399, 'c') + "/DARK.EXE", nullptr},
        {{"ok"},
         "/" + std::string(400, 'c'),
         "/" + std::string(400, 'c') + "/DARK.EXE",
         "drive C: is longer than the 400 bytes"},
        {{}, "/c", "/c/DARKFORCES.EXE", "NAME.COM or NAME.EXE"},
        {{}, "/c", "/c/DARK", "NAME.COM or NAME.EXE"},
        {{}, "/c", "/c/DARK.BIN", "NAME.COM or NAME.EXE"},
        {{}, "/c", "/c/DA RK.EXE", "NAME.COM or NAME.EXE"},
    };
    for (const Case& c : cases) {
        // The empty check comes first because the cases about program names have no words, and
        // words[0] would then read past the end.
        SCOPED_TRACE(c.program + " " + (c.words.empty() ? "" : c.words[0]));
        std::string error;
        // The root serves as the working directory too, and each program lies directly in it, so
        // no second drive is mounted and a refusal can only concern the case's own root, words or
        // program.
        auto launch = dosbox_launch({}, machine({{'C', c.c_root}}, 'C', {}, c.c_root), c.program,
                                    c.words, true, kOwn, error);
        if (!c.error) {
            EXPECT_TRUE(launch) << error;
        } else {
            EXPECT_FALSE(launch);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// The machine and the program are valid in each case, so the emulator's settings alone cause the
// refusal. Here the whole message is compared, not a part of it.
TEST(DosBox, AnEmptyCommandOrAFaultySettingRunsNothing) {
    const DosMachine m = machine({{'C', "/c"}}, 'C', {}, "/c");
    struct Case {
        DosEmulator emulator;
        const char* error;
    };
    // A command of blanks counts as empty, as it holds no word to run. In the last case the
    // command keeps its default, yet an error noted in the settings stops the launch and is passed
    // on unchanged.
    const Case cases[] = {
        {{.command = ""}, "a DOS program, and [DOS-EMULATOR] COMMAND is empty"},
        {{.command = "  "}, "a DOS program, and [DOS-EMULATOR] COMMAND is empty"},
        {{.error = "[DOS-EMULATOR] CONFIG is too long"}, "[DOS-EMULATOR] CONFIG is too long"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(dosbox_launch(c.emulator, m, "/c/DARK.EXE", {}, true, kOwn, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
