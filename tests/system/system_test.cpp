// The interpreter as a program meets it: lookup, arguments, redirections,
// pipes, drives and directories, batch files, the log and COMSPEC.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/system/sandbox.hpp"

namespace {

using namespace systest;
using test::read_file;
using test::write_file;

// Puts dir in front of the test process's own PATH, so a program in dir is found before a system
// one of the same name while the rest of PATH stays usable. With PATH unset, the two usual system
// directories follow dir instead.
std::string with_path(const fs::path& dir) {
    const char* path = std::getenv("PATH");
    return dir.string() + ":" + (path ? path : "/usr/bin:/bin");
}

// The same name lies in all the places at once. Each pass runs it, checks which copy started and
// deletes that copy, so the next pass has to fall through to the next place.
TEST(Lookup, CurrentDirectoryThenBrelkDirectoryThenPath) {
    Sandbox box;
    fs::path prog = box / "prog", work = box / "work", brelk = box / "brelk",
             on_path = box / "onpath";
    // sysrun.cpp acts by the name it is started under: this copy is the interpreter, while the
    // copies named tool report how they were started. Giving the interpreter a directory of its
    // own keeps "beside the interpreter" apart from the three places searched.
    add_probe(prog / "sysrun");
    fs::create_directories(work);
    write_file(brelk / "BRELK.INI", "");
    add_probe(work / "tool");
    add_probe(brelk / "tool");
    add_probe(on_path / "tool");
    // Beside the interpreter, but that is no place of the lookup.
    add_probe(prog / "tool");
    // BRELK's directory as the programs BRELK starts get it.
    test::RunOptions opts{.cwd = work,
                          .env = {{"PATH", with_path(on_path)}, {"BRELK_DIR", brelk.string()}}};

    struct Step {
        fs::path expected;
        fs::path remove_after;
    };
    for (const Step& step :
         {Step{work / "tool", work / "tool"}, Step{brelk / "tool", brelk / "tool"},
          Step{on_path / "tool", on_path / "tool"}}) {
        // The options are passed by value, so the defaults that Sandbox::run fills in do not leak
        // into opts and each pass starts from the same environment.
        auto r = box.run({"tool"}, opts, prog / "sysrun");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // The probe reads /proc/self/exe, so this names the file that was really executed.
        // Comparing the whole list also proves that exactly one probe ran.
        EXPECT_EQ(probe_lines(r.out, "exe "), std::vector<std::string>{step.expected.string()});
        fs::remove(step.remove_after);
    }
    // By now the three expected copies are deleted and prog/tool alone remains. A result of 127
    // therefore shows that the interpreter's own directory is not searched.
    auto r = box.run({"tool"}, opts, prog / "sysrun");
    EXPECT_EQ(r.exit_code, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Bad command or file name - tool\n"), std::string::npos) << r.err;
}

TEST(Lookup, BrelkDirectoryIsTheStartDirectoryHoldingBrelkIni) {
    Sandbox box;
    fs::path prog = box / "prog", brelk = box / "brelk";
    add_probe(prog / "sysrun");
    add_probe(prog / "tool");
    fs::create_directories(brelk / "sub");
    add_probe(brelk / "tool");
    // PATH leads nowhere and BRELK_DIR is unset, so the start directory is the one place left that
    // can supply tool after the change to sub. The copy in prog is a decoy.
    const test::RunOptions opts{.cwd = brelk,
                                .env = {{"PATH", "/nonexistent"}, {"BRELK_DIR", std::nullopt}}};
    // Started where BRELK.INI is, the program is found there after a change
    // of directory.
    write_file(brelk / "BRELK.INI", "");
    auto r = box.run({"cd sub", "tool"}, opts, prog / "sysrun");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(probe_lines(r.out, "exe "), std::vector<std::string>{(brelk / "tool").string()});
    // The program starts in the interpreter's current directory, not in the directory it was found
    // in.
    EXPECT_EQ(probe_lines(r.out, "cwd "), std::vector<std::string>{(brelk / "sub").string()});
    // Without BRELK.INI there is no second place.
    fs::remove(brelk / "BRELK.INI");
    // The exit code is that of the last line, so 127 belongs to tool and not to the cd before it.
    r = box.run({"cd sub", "tool"}, opts, prog / "sysrun");
    EXPECT_EQ(r.exit_code, 127);
    EXPECT_NE(r.err.find("Bad command or file name - tool\n"), std::string::npos) << r.err;
}

TEST(Lookup, NamesIgnoreCaseAndTakeDosExtensions) {
    struct Case {
        std::vector<std::string> files;  // probes in the current directory
        std::string command;
        std::string found;  // "" = not found
    };
    // The rows fix the order among candidates as well as the matching. For x, X.COM wins over
    // x.exe, and x.exe wins over a bare x. A bare file answers to .exe and .com, as pullfile does,
    // but not to .bat, since a program is no batch file.
    const Case cases[] = {
        {{"TOOL.EXE"}, "tool", "TOOL.EXE"},
        {{"tool"}, "TOOL", "tool"},
        {{"pullfile"}, "pullfile.exe", "pullfile"},
        {{"pullfile"}, "PULLFILE.COM", "pullfile"},
        {{"x.exe", "X.COM"}, "x", "X.COM"},
        {{"x.exe", "x"}, "x", "x.exe"},
        {{"tool"}, "tool.bat", ""},
        {{"sub/tool"}, "sub\\TOOL", "sub/tool"},
        {{"sub/tool"}, "sub/tool.exe", "sub/tool"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        for (const std::string& f : c.files) add_probe(box / f);
        // With a PATH that leads nowhere, no system program of the same name can answer for a
        // missing probe.
        auto r = box.run({c.command}, {.env = {{"PATH", "/nonexistent"}}});
        if (c.found.empty()) {
            EXPECT_EQ(r.exit_code, 127) << c.command;
            EXPECT_NE(r.err.find("Bad command or file name"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.exit_code, 0) << c.command << ": " << r.err;
            // The path expected is spelt as on disk, not as in the command: TOOL has to start the
            // file called tool.
            EXPECT_EQ(probe_lines(r.out, "exe "),
                      std::vector<std::string>{(box / c.found).string()})
                << c.command;
        }
    }
}

// Both names exist in the current directory, yet one is a directory and the other a file that was
// not made executable. Either has to end as if nothing had been found, with 127.
TEST(Lookup, DirectoriesAndPlainFilesAreNoPrograms) {
    Sandbox box;
    fs::create_directories(box / "dark");
    write_file(box / "notes", "not a program\n");
    for (const char* command : {"dark", "notes"}) {
        auto r = box.run({command}, {.env = {{"PATH", "/nonexistent"}}});
        EXPECT_EQ(r.exit_code, 127) << command;
        EXPECT_NE(r.err.find(std::string("Bad command or file name - ") + command),
                  std::string::npos);
    }
}

TEST(Lookup, AFileThatCannotBeStartedSaysSo) {
    Sandbox box;
    write_file(box / "junk", "no program, no interpreter line\n");
    make_executable(box / "junk");
    // The second line makes the exit code of the process that of echo, so the 126 of the first has
    // to be read from its "[rc N]" line. 126 means found but not startable, as against 127 for not
    // found.
    auto r = box.run({"junk", "echo after"});
    EXPECT_NE(r.err.find("Cannot run junk"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[rc 126]"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "after\n");  // the program carries on
}

TEST(Programs, ArgumentsResultAndStreams) {
    Sandbox box;
    add_probe(box / "tool");
    fs::create_directories(box / "sub");
    write_file(box / "sub/File.txt", "x");
    write_file(box / "in.txt", "line one\nline two\n");
    // The arguments cover each way a word can go. sub\file.txt names an existing file and becomes
    // sub/File.txt, with the case on disk; SUB becomes sub likewise. The switches /r and
    // -utestlevl.gob, the unmatched word plain and the host path /x/y.gob arrive unchanged.
    auto r = box.run({"tool /r -utestlevl.gob sub\\file.txt SUB plain /x/y.gob --exit=3"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(probe_lines(r.out, "arg "),
              (std::vector<std::string>{"/r", "-utestlevl.gob", "sub/File.txt", "sub", "plain",
                                        "/x/y.gob", "--exit=3"}));

    r = box.run({"tool --cat < in.txt > out.txt"});
    EXPECT_EQ(r.exit_code, 0);
    std::string out = read_file(box / "out.txt");
    // The probe flushes its report before it copies standard input, so the input follows directly
    // after the last argument. The match also shows that the redirections and their file names
    // were not passed on as arguments.
    EXPECT_NE(out.find("arg --cat\nline one\nline two\n"), std::string::npos) << out;
}

// The suite's own program runs inside the interpreter: the one beside the
// interpreter's executable or a copy of the same bytes, never another file of
// its name. Its streams are the command's, and the interpreter's come back.
TEST(Programs, OurOwnProgramRunsInsideAnotherOfItsNameIsStarted) {
    Sandbox box;
    add_probe(box / "sysrun");
    fs::create_directories(box / "sub");
    write_file(box / "sub/File.txt", "x");
    // --inside registers inside_main under the name sysrun. The copy in the sandbox has the same
    // bytes as the interpreter, so the line calls that function instead of starting a process; the
    // echo after it checks that standard output is back.
    auto r = box.run({"--inside", "sysrun sub\\file.txt /r --exit=4 > out.txt", "echo after"});
    EXPECT_EQ(read_file(box / "out.txt"), "inside\narg sub/File.txt\narg /r\narg --exit=4\n");
    EXPECT_NE(r.err.find("[rc 4]"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "after\n");

    // One byte more: another program, started as itself (the interpreter).
    {
        std::ofstream more(box / "sysrun", std::ios::app | std::ios::binary);
        more << '\n';
    }
    // The changed file runs as a process of its own. Its name still begins with sysrun, so it acts
    // as an interpreter and takes rem as its one command line.
    r = box.run({"--inside", "sysrun rem > out.txt"});
    EXPECT_EQ(read_file(box / "out.txt"), "");
    // One result comes from the started interpreter for rem, the other from the outer one for the
    // whole line. Both reach standard error, which the line does not redirect, and out.txt stays
    // empty.
    EXPECT_EQ(r.err, "[rc 0]\n[rc 0]\n");
}

TEST(Programs, ADosFormNameOfANewFileIsUpperCased) {
    Sandbox box;
    add_probe(box / "tool");
    fs::create_directories(box / "textures");
    write_file(box / "textures/WALL.BM", "x");
    // textures\WALL.BM exists and keeps its spelling on disk. WALL.BMp does not exist, so its last
    // part becomes WALL.BMP, while the existing directory textures keeps its lower case.
    auto r = box.run({"tool textures\\WALL.BM textures\\WALL.BMp"});
    EXPECT_EQ(probe_lines(r.out, "arg "),
              (std::vector<std::string>{"textures/WALL.BM", "textures/WALL.BMP"}));
}

TEST(Redirection, OutputAppendInputAndNul) {
    Sandbox box;
    write_file(box / "in.txt", "b\nA\nc\n");
    // The operators are written with and without blanks around them, and the blank before one is
    // not part of what echo writes: out.txt holds "one", not "one ".
    auto r = box.run({"echo one > out.txt", "echo two>>out.txt", "echo three >>out.txt",
                      "sort<in.txt>sorted.txt", "echo gone > NUL", "echo gone > nul",
                      "echo lost > sub\\nul"});
    // This is the result of the last line, whose directory sub does not exist. The device name has
    // to count before the directory is looked at.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(box / "out.txt"), "one\ntwo\nthree\n");
    EXPECT_EQ(read_file(box / "sorted.txt"), "A\nb\nc\n");
    EXPECT_EQ(r.out, "");
    // Taking the first three letters in lower case catches a file made under any spelling of the
    // device, with or without an extension.
    for (const auto& e : fs::directory_iterator(box.root())) {
        std::string name = e.path().filename().string();
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(name.substr(0, 3), "nul") << e.path();
    }
}

TEST(Redirection, MissingInputOrTargetRunsNothing) {
    Sandbox box;
    auto r = box.run(
        {"echo x < missing.txt", "echo x > nodir\\out.txt", "echo x >", "| sort", "echo x |"});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("File not found - missing.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Cannot create nodir\\out.txt"), std::string::npos) << r.err;
    // Each of the three broken lines gives its own error.
    std::size_t syntax = 0;
    // Searching on from at + 1 finds each further message. One count for all the output is needed
    // because the lines share a single standard error.
    for (auto at = r.err.find("Syntax error"); at != std::string::npos;
         at = r.err.find("Syntax error", at + 1))
        ++syntax;
    EXPECT_EQ(syntax, 3u) << r.err;
    // No line may report success, so a failed redirection has to give a result other than 0 as
    // well as a message.
    EXPECT_EQ(r.err.find("[rc 0]"), std::string::npos) << r.err;
}

TEST(Pipes, LeftSideFeedsRightSide) {
    Sandbox box;
    add_probe(box / "tool");
    write_file(box / "list.txt", "pear\r\nApple\r\nfig\r\n");
    // The list has CR LF line ends while the expected a.txt has bare newlines, so the carriage
    // returns must be gone after type and sort.
    auto r = box.run({"type list.txt | sort > a.txt", "tool zeta alpha | sort | sort /R > b.txt",
                      "echo piped | tool --cat > c.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(box / "a.txt"), "Apple\nfig\npear\n");
    std::string b = read_file(box / "b.txt");
    EXPECT_EQ(b.find("exe "), 0u) << b;  // reversed: exe, cwd, arg zeta, arg alpha
    // In reversed order zeta comes before alpha. With the lines beginning "exe" in front, this
    // shows that both sorts of the three-part pipe took effect.
    EXPECT_NE(b.find("arg zeta\narg alpha\n"), std::string::npos) << b;
    EXPECT_NE(read_file(box / "c.txt").find("arg --cat\npiped\n"), std::string::npos);
}

TEST(Safety, OnlyPipesAndRedirectionsAreSpecial) {
    Sandbox box;
    // touch is found and runs: the lines below would create x if they were
    // taken as two commands.
    auto r = box.run({"touch control"});
    ASSERT_TRUE(fs::exists(box / "control")) << r.err;
    // Each line holds something a Unix shell would act on: a separator, a substitution or quotes.
    // All of it has to come out as plain text of echo, quotes included.
    r = box.run({"echo a; touch x", "echo a && touch x", "echo a & touch x",
                 "echo $(touch x) `touch x`", "echo \"a\" 'b'"});
    EXPECT_EQ(r.out, "a; touch x\na && touch x\na & touch x\n$(touch x) `touch x`\n\"a\" 'b'\n");
    EXPECT_FALSE(fs::exists(box / "x"));
}

TEST(DrivesAndDirectories, ChangesStayForTheCommandsAfterThem) {
    Sandbox box;
    write_file(box / "BRELK.INI", "[DOS-DRIVES]\nC=cdrive\nE=/nonexistent-cd\n");
    fs::create_directories(box / "cdrive/dark/sub");
    fs::create_directories(box / "work");
    add_probe(box / "tool");
    // The lines share one process, so each starts where the last one left off. a.txt lands in
    // C:\dark and b.txt in its sub; "cd.." goes back up, the bare cd prints C:\dark and the probe
    // runs there. The cd to the host path leaves the drive, c.txt lands in the sandbox, and "c:"
    // returns to C:\dark for d.txt. The last two lines must fail.
    auto r =
        box.run({"C:", "cd \\dark", "echo here > a.txt", "cd sub > NUL", "echo deeper > b.txt",
                 "cd..", "cd", box.root().string() + "/tool", "cd " + box.root().string(),
                 "echo back > c.txt", "cd work", "c:", "echo on c > d.txt", "Q:", "cd nowhere"});
    EXPECT_EQ(read_file(box / "cdrive/dark/a.txt"), "here\n");
    EXPECT_EQ(read_file(box / "cdrive/dark/sub/b.txt"), "deeper\n");
    EXPECT_EQ(read_file(box / "c.txt"), "back\n");
    // Drive C kept its directory while the current directory was elsewhere.
    EXPECT_EQ(read_file(box / "cdrive/dark/d.txt"), "on c\n");
    EXPECT_NE(r.out.find("C:\\dark\n"), std::string::npos) << r.out;
    // The program ran in the host directory of C:\DARK.
    EXPECT_EQ(probe_lines(r.out, "cwd "), std::vector<std::string>{(box / "cdrive/dark").string()});
    // Q has no entry under [DOS-DRIVES], and nowhere is no directory; each has its own message.
    EXPECT_NE(r.err.find(" is not ready"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Invalid directory"), std::string::npos) << r.err;
}

TEST(BatchFiles, LinesRunThroughTheInterpreter) {
    Sandbox box;
    add_probe(box / "tool");
    // The literal is split after \x1a because a hex escape takes every hex digit that follows: the
    // e and c of echo would become part of it. The byte itself ends the batch, so the line behind
    // it must not run.
    write_file(box / "MAKE.BAT",
               "@echo off\r\nrem a remark > nothing.txt\r\n:label\r\necho first\r\n"
               "tool a\\b.txt /s\r\nmd newdir\r\ncd newdir\r\necho inside > in.txt\r\n\x1a"
               "echo after the end of file\r\n");
    // The redirection covers the whole batch, so the output of echo and of the started probe both
    // go to log.txt. Inside the batch, the line with its own redirection writes to in.txt instead.
    auto r = box.run({"make > log.txt", "echo done > done.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string log = read_file(box / "log.txt");
    EXPECT_EQ(log.find("first\nexe "), 0u) << log;
    EXPECT_NE(log.find("arg a/b.txt\narg /s\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("after the end"), std::string::npos) << log;
    EXPECT_EQ(read_file(box / "newdir/in.txt"), "inside\n");
    // The batch's cd stays in force after it.
    EXPECT_EQ(read_file(box / "newdir/done.txt"), "done\n");
    // A remark is dropped with its redirection, so not even an empty file is made.
    EXPECT_FALSE(fs::exists(box / "nothing.txt"));
}

TEST(BatchFiles, ABatchThatStartsItselfEnds) {
    Sandbox box;
    write_file(box / "loop.bat", "echo round\nloop\n");
    auto r = box.run({"loop.bat"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("nested too deeply"), std::string::npos) << r.err;
    // Each level prints "round" once before it calls the next. Sixteen levels run, giving 96
    // bytes, and the call after them is refused.
    EXPECT_EQ(r.out.size(), std::string("round\n").size() * 16);
}

TEST(BatchFiles, WhatALineWritesOverTheBatchDoesNotRun) {
    Sandbox box;
    // The batch is longer than a read buffer, and its first line replaces it
    // with lines of a payload: a reader carrying on at its old offset would
    // run them.
    std::string payload;
    while (payload.size() < 20000) payload += "echo payload > PWNED\r\n";
    // The payload is 910 lines of 22 bytes, 20020 in all, against about 12000 for the batch. Every
    // offset in the old batch thus falls on payload text in the new file.
    write_file(box / "NEW.TXT", payload);
    std::string batch = "copy NEW.TXT RUN.BAT > NUL\r\n";
    while (batch.size() < 12000) batch += "rem " + std::string(60, '-') + "\r\n";
    write_file(box / "RUN.BAT", batch + "echo second > second.txt\r\n");
    auto r = box.run({"run"});
    EXPECT_FALSE(fs::exists(box / "PWNED")) << r.err;
    // The last line of the batch as it was at the start still runs, although the file on disk no
    // longer holds it by then.
    EXPECT_EQ(read_file(box / "second.txt"), "second\n");
    EXPECT_EQ(read_file(box / "RUN.BAT"), payload);
}

TEST(Log, EveryLineAsReceived) {
    Sandbox box;
    fs::path log = box / "commands.log";
    write_file(log, "earlier\n");
    std::vector<std::string> lines = {"dir /B *.bm  | sort > bms.txt", "", "  echo  x  ",
                                      "nosuchcommand /q"};
    auto r = box.run(lines, {.env = {{"BRELK_COMMAND_LOG", log.string()}}});
    // The text is logged as given, before any parsing: double blanks, the empty line and the
    // unknown command are all there. The earlier line survives because the log is appended to.
    EXPECT_EQ(read_file(log),
              "earlier\ndir /B *.bm  | sort > bms.txt\n\n  echo  x  \nnosuchcommand /q\n");
    // One blank after echo separates it from its text and the second is printed; the blanks at the
    // end are dropped.
    EXPECT_EQ(r.out, " x\n");
}

// A link planted at the log (to a file of the user's, or dangling) is not
// written through, nor is a FIFO waited for; the commands run all the same.
TEST(Log, NoLinkOrFifoAtTheLogIsWrittenThrough) {
    Sandbox box;
    const fs::path victim = box / "victim.txt", dangling = box / "made-through-link";
    write_file(victim, "the user's\n");
    fs::path link_to_victim = box / "linked.log", link_dangling = box / "dangling.log",
             fifo = box / "fifo.log";
    fs::create_symlink(victim, link_to_victim);
    fs::create_symlink(dangling, link_dangling);
    // Opening a FIFO for writing normally blocks until some process reads it, and none does here,
    // so a log opened that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& log : {link_to_victim, link_dangling, fifo}) {
        SCOPED_TRACE(log.string());
        auto r = box.run({"echo ran"}, {.env = {{"BRELK_COMMAND_LOG", log.string()}}});
        EXPECT_EQ(r.out, "ran\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    EXPECT_EQ(read_file(victim), "the user's\n");
    EXPECT_FALSE(fs::exists(dangling));
    // The link must still be a link: removing it and putting a regular file in its place would
    // also leave the victim unchanged.
    EXPECT_TRUE(fs::is_symlink(link_to_victim));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(Comspec, TheUsersShellRunsAsAProgram) {
    Sandbox box;
    add_probe(box / "myshell");
    add_probe(box / "othershell");
    struct Case {
        std::optional<std::string> comspec, shell;
        std::string expected_exe;
    };
    // COMSPEC goes before SHELL, and an empty COMSPEC counts as unset. std::nullopt stands for a
    // variable that is not in the environment at all.
    const Case cases[] = {
        {(box / "myshell").string(), (box / "othershell").string(), (box / "myshell").string()},
        {std::nullopt, (box / "othershell").string(), (box / "othershell").string()},
        {"", (box / "othershell").string(), (box / "othershell").string()},
    };
    for (const Case& c : cases) {
        auto r = box.run({"--comspec"}, {.env = {{"COMSPEC", c.comspec}, {"SHELL", c.shell}}});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(probe_lines(r.out, "exe "), std::vector<std::string>{c.expected_exe});
    }
    // Neither set: /bin/sh, which reads its commands from our standard input.
    auto r = box.run({"--comspec"}, {.env = {{"COMSPEC", std::nullopt}, {"SHELL", std::nullopt}},
                                     .input = "exit 7\n"});
    EXPECT_EQ(r.exit_code, 7) << r.err;
}

TEST(Lines, EmptyAndBlankLinesDoNothing) {
    Sandbox box;
    auto r = box.run({"", "   ", "\t"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "[rc 0]\n[rc 0]\n[rc 0]\n");
}

}  // namespace
