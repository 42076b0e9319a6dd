// The one lookup order as the interpreter meets it, and DOS programs handed
// to the emulator: a probe stands in for DOSBox and reports its arguments,
// its directory and the configuration files it is given.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/system/sandbox.hpp"

namespace {

using namespace systest;
using test::write_file;

// The files a test puts in a directory.
enum class Kind {
    probe,    // a host program (ELF, executable)
    mz,       // a DOS program with an MZ header, not executable
    com,      // bytes of a .COM program, not executable
    text,     // a text file, not executable
    echo_bat  // a batch that says "batch NAME"
};

void put(const fs::path& path, Kind kind) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case Kind::probe:
            add_probe(path);
            break;
        case Kind::mz:
            write_file(path, std::string("MZ\x90\0\3\0\0\0", 8));
            break;
        case Kind::com:
            write_file(path, "\xb4\x4c\xcd\x21");
            break;  // mov ah,4Ch; int 21h
        case Kind::text:
            write_file(path, "notes\n");
            break;
        case Kind::echo_bat:
            write_file(path, "@echo batch " + path.filename().string() + "\r\n");
    }
}

// The interpreter (prog/sysrun) runs in work; brelk is BRELK's directory,
// handed down in BRELK_DIR, when brelk/BRELK.INI is there.
struct Box : Sandbox {
    fs::path work = root() / "work", prog = root() / "prog", on_path = root() / "onpath",
             brelk = root() / "brelk";
    Box() {
        add_probe(prog / "sysrun");
        add_probe(root() / "emu");
        fs::create_directories(work);
        fs::create_directories(on_path);
        fs::create_directories(brelk);
    }
    test::RunResult line(const std::vector<std::string>& lines,
                         std::vector<std::string> options = {}) const {
        std::vector<std::string> all = {"--dos-command=" + (root() / "emu").string()};
        all.insert(all.end(), options.begin(), options.end());
        all.insert(all.end(), lines.begin(), lines.end());
        test::RunOptions opts{.cwd = work,
                              .env = {{"PATH", on_path.string()}, {"BRELK_DIR", brelk.string()}}};
        return run(all, opts, prog / "sysrun");
    }
};

// The [autoexec] lines of the last configuration the emulator was given.
std::vector<std::string> autoexec(const test::RunResult& r) {
    std::vector<std::string> lines = probe_lines(r.out, "line ");
    auto start = std::find(lines.rbegin(), lines.rend(), "[autoexec]");
    if (start == lines.rend()) return {};
    return std::vector<std::string>(start.base(), lines.end());
}

// What ran: "host PATH" for a host program, "dos LINE" for the DOS command
// line the emulator got, "batch NAME" for a batch, "" for nothing.
std::string what_ran(const Box& box, const test::RunResult& r) {
    std::vector<std::string> exe = probe_lines(r.out, "exe ");
    if (!exe.empty() && exe[0] == (box.root() / "emu").string()) {
        std::vector<std::string> lines = autoexec(r);
        // The program's line comes right before "exit".
        return lines.size() >= 2 ? "dos " + lines[lines.size() - 2] : "dos ?";
    }
    if (!exe.empty()) return "host " + fs::relative(exe[0], box.root()).string();
    if (r.out.rfind("batch ", 0) == 0) return r.out.substr(0, r.out.find('\n'));
    return "";
}

TEST(LookupOrder, CandidatesKindsAndDirectories) {
    struct File {
        const char* path;  // below the sandbox: work/, brelk/, prog/ or onpath/
        Kind kind;
    };
    struct Case {
        std::vector<File> files;
        std::string command;
        std::string ran;
    };
    // With no drives, the current directory is C: and BRELK's directory,
    // when the program is found there, D:. The interpreter's own directory
    // (prog) is searched for nothing.
    const Case cases[] = {
        // A user's DOS map editor wins over a viewer installed under its name.
        {{{"work/GEOEDIT.EXE", Kind::mz}, {"work/geoedit", Kind::probe}},
         "geoedit",
         "dos C:\\GEOEDIT.EXE"},
        // The real game in the current directory wins over a stand-in elsewhere.
        {{{"work/DARK.EXE", Kind::mz}, {"brelk/dark", Kind::probe}},
         "dark -utestlevl.gob",
         "dos C:\\DARK.EXE -utestlevl.gob"},
        {{{"work/dark.com", Kind::com}}, "DARK", "dos C:\\DARK.COM"},
        {{{"work/Dark.Exe", Kind::mz}}, "dark", "dos C:\\DARK.EXE"},
        {{{"work/dark.exe", Kind::mz}}, "DARK.EXE", "dos C:\\DARK.EXE"},
        {{{"brelk/DARK.EXE", Kind::mz}}, "dark", "dos D:\\DARK.EXE"},
        // A stand-in beside the interpreter is no game.
        {{{"prog/DARK.EXE", Kind::mz}, {"prog/dark", Kind::probe}}, "dark", ""},
        // MZ makes a DOS program whatever the extension says; ELF or #! a host one.
        {{{"work/tool.com", Kind::probe}}, "tool", "host work/tool.com"},
        {{{"work/tool", Kind::mz}}, "tool", ""},
        // .COM, .EXE, .BAT, then the bare name; an exact name before one in another case.
        {{{"work/x.bat", Kind::echo_bat}, {"work/x.exe", Kind::probe}}, "x", "host work/x.exe"},
        {{{"work/x", Kind::probe}, {"work/X.BAT", Kind::echo_bat}}, "x", "batch X.BAT"},
        {{{"work/Tool.com", Kind::probe}, {"work/tool", Kind::probe}}, "tool", "host work/tool"},
        {{{"work/Tool.com", Kind::probe}, {"work/tool", Kind::text}}, "tool", "host work/Tool.com"},
        // A file that cannot be run does not stop the search.
        {{{"work/tool.exe", Kind::text}, {"onpath/tool", Kind::probe}}, "tool", "host onpath/tool"},
        {{{"work/tool", Kind::text}, {"brelk/TOOL.BAT", Kind::echo_bat}}, "tool", "batch TOOL.BAT"},
        // With an extension, that name only.
        {{{"work/tool.exe", Kind::probe}}, "tool.com", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " -> " + c.ran);
        Box box;
        write_file(box.brelk / "BRELK.INI", "");
        for (const File& f : c.files) put(box.root() / f.path, f.kind);
        test::RunResult r = box.line({c.command});
        EXPECT_EQ(what_ran(box, r), c.ran) << r.out << r.err;
    }
}

TEST(DosPrograms, RunOnTheDrivesInTheCurrentDirectory) {
    Box box;
    write_file(box.work / "BRELK.INI", "[DOS-DRIVES]\r\nC=../c\r\nD=../cd\r\n");
    put(box.root() / "c/DARK/DARK.EXE", Kind::mz);
    fs::create_directories(box.root() / "cd");
    // A dosbox.conf where DOSBox would look for one is never its directory.
    write_file(box.root() / "c/DARK/dosbox.conf", "[autoexec]\nmd PWNED\n");
    write_file(box.work / "dosbox.conf", "[autoexec]\nmd PWNED\n");
    test::RunResult r = box.line({"C:", "cd \\dark", "dark -utestlevl.gob dark\\x.lev"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // DOSBox named with a directory is started as it is, with the user's own
    // settings and BRELK's configuration, in the private directory that
    // holds it.
    std::vector<std::string> args = probe_lines(r.out, "arg ");
    ASSERT_EQ(args.size(), 3u) << r.out;
    EXPECT_EQ(args[0], "-userconf");
    EXPECT_EQ(args[1], "-conf");
    const fs::path own = args[2];
    EXPECT_EQ(own.filename(), "brelk.conf");
    EXPECT_EQ(probe_lines(r.out, "cwd "), std::vector<std::string>{own.parent_path().string()});
    EXPECT_EQ(probe_lines(r.out, "cwdmode "), std::vector<std::string>{"700"});
    EXPECT_FALSE(fs::exists(own.parent_path())) << "the private directory is left behind";
    // The mounts and the commands in its [autoexec], arguments as written.
    EXPECT_EQ(autoexec(r),
              (std::vector<std::string>{"mount C \"" + (box.root() / "c").string() + "\"",
                                        "mount D \"" + (box.root() / "cd").string() + "\"",
                                        "C:", "cd \\DARK",
                                        "C:\\DARK\\DARK.EXE -utestlevl.gob dark\\x.lev", "exit"}));
    // Headless: SDL's dummy drivers.
    EXPECT_EQ(probe_lines(r.out, "env "),
              (std::vector<std::string>{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}));
}

TEST(DosPrograms, SettingsOfTheEmulator) {
    Box box;
    put(box.work / "DARK.EXE", Kind::mz);
    write_file(box.work / "my.conf", "[sdl]\n[autoexec]\nmount E /somewhere\n");
    add_probe(box.on_path / "dosbox");
    struct Case {
        std::vector<std::string> options;
        std::string video;
        std::vector<std::string> head;  // the arguments before BRELK's "-conf FILE"
        bool exit;
        std::string exe;
    };
    const Case cases[] = {
        {{"--dos-exit=0"}, "window", {"-userconf"}, false, "emu"},
        {{"--dos-exit=0"}, "headless", {"-userconf"}, true, "emu"},
        {{"--dos-config=my.conf"},
         "window",
         {"-userconf", "-conf", (box.work / "my.conf").string()},
         true,
         "emu"},
        {{"--dos-command=dosbox -fullscreen"},
         "window",
         {"-fullscreen", "-userconf"},
         true,
         "onpath/dosbox"},
        // DOSBox starts elsewhere: a relative path is taken from here.
        {{"--dos-command=../emu"}, "window", {"-userconf"}, true, "emu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.video);
        std::vector<std::string> all = {"--dos-command=" + (box.root() / "emu").string()};
        all.insert(all.end(), c.options.begin(), c.options.end());
        all.push_back("dark");
        test::RunResult r = box.run(
            all,
            {.cwd = box.work, .env = {{"PATH", box.on_path.string()}, {"BRELK_VIDEO", c.video}}},
            box.prog / "sysrun");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(probe_lines(r.out, "exe "),
                  std::vector<std::string>{(box.root() / c.exe).string()});
        std::vector<std::string> args = probe_lines(r.out, "arg ");
        ASSERT_GE(args.size(), 2u) << r.out;
        EXPECT_EQ(args[args.size() - 2], "-conf");
        EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 2), c.head);
        // BRELK's [autoexec] alone holds BRELK's commands.
        std::vector<std::string> lines = autoexec(r);
        ASSERT_GE(lines.size(), 3u) << r.out;
        EXPECT_EQ(lines[0], "mount C \"" + box.work.string() + "\"");
        EXPECT_EQ(lines.back() == "exit", c.exit);
        EXPECT_EQ(probe_lines(r.out, "env ").empty(), c.video != "headless");
    }
}

TEST(DosPrograms, NoEmulatorToRunSaysSoAndRunsNothing) {
    Box box;
    put(box.work / "DARK.EXE", Kind::mz);
    add_probe(box.on_path / "dosbox");
    struct Case {
        const char* option;
        const char* message;
    };
    const Case cases[] = {
        {"--dos-command=", "a DOS program, and [DOS-EMULATOR] COMMAND is empty"},
        {"--dos-config=missing.conf", "[DOS-EMULATOR] CONFIG names no file"},
        {"--dos-command=nosuchdosbox",
         "the DOS emulator nosuchdosbox ([DOS-EMULATOR] COMMAND) is not installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        test::RunResult r = box.line({"dark", "echo after"}, {c.option});
        EXPECT_NE(r.err.find("Cannot run dark: " + std::string(c.message) + "\n[rc 126]\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "after\n");
    }
}

TEST(DosPrograms, WhatDosBoxWouldTakeAsACommandRunsNothing) {
    Box box;
    put(box.work / "DARK.EXE", Kind::mz);
    for (const char* line : {"dark 100%", "dark %PATH%", "dark say\"x",
                             "dark a\x01"
                             "b"}) {
        SCOPED_TRACE(line);
        test::RunResult r = box.line({line});
        EXPECT_EQ(r.exit_code, 126);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Cannot run dark: an argument holds"), std::string::npos) << r.err;
    }
    test::RunResult r = box.line({"dark " + std::string(200, 'x')});
    EXPECT_EQ(r.exit_code, 126);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("longer than the 126 bytes"), std::string::npos) << r.err;
    // The emulator is there: a harmless line runs.
    EXPECT_EQ(what_ran(box, box.line({"dark 100"})), "dos C:\\DARK.EXE 100");
}

}  // namespace
