// The built-in commands, run through dos::system by the test program.
#include <gtest/gtest.h>

#include "tests/system/sandbox.hpp"

namespace {

using namespace systest;
using test::read_file;
using test::write_file;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The names are chosen to tell the DOS rules apart: mixed case, no extension, an extension that
// only begins with bm, two dots, and a directory, sub.bm, that itself looks like a picture file.
TEST(Dir, BareListingsWithDosWildcards) {
    Sandbox box;
    for (const char* f : {"A.BM", "b.bm", "c.bmp", "readme", "x.pal", "two.dots.bm", "sub.bm/in.bm",
                          "other/n.txt", "other/m.TXT"})
        write_file(box / f, "x");
    struct Case {
        std::string line;
        std::string out;
    };
    // The extension starts at the last dot, so *.bm takes two.dots.bm but not c.bmp. *.* also
    // takes readme, which has no dot, while *. takes only names without an extension. In ?.bm* the
    // question mark stands for one character, which leaves out sub.bm. A directory's plain name
    // lists its contents, and the output is sorted without regard to case.
    const Case cases[] = {
        {"dir /B *.bm", "A.BM\nb.bm\nsub.bm\ntwo.dots.bm\n"},
        {"dir /b *.BM", "A.BM\nb.bm\nsub.bm\ntwo.dots.bm\n"},
        {"dir /B *.*", "A.BM\nb.bm\nc.bmp\nother\nreadme\nsub.bm\ntwo.dots.bm\nx.pal\n"},
        {"dir /B", "A.BM\nb.bm\nc.bmp\nother\nreadme\nsub.bm\ntwo.dots.bm\nx.pal\n"},
        {"dir /B *.", "other\nreadme\n"},
        {"dir /B ?.bm*", "A.BM\nb.bm\nc.bmp\n"},
        {"dir /B sub.bm", "in.bm\n"},
        {"dir /B other\\*.txt", "m.TXT\nn.txt\n"},
        {"dir/b OTHER\\N.TXT", "n.txt\n"},
        {"dir /B *.xyz", ""},
    };
    for (const Case& c : cases) {
        auto r = box.run({c.line});
        EXPECT_EQ(r.out, c.out) << c.line;
        // An empty listing is a failure: the message goes to standard error, so standard output
        // stays empty for a redirection.
        if (c.out.empty()) {
            EXPECT_TRUE(has(r.err, "File not found")) << r.err;
            EXPECT_TRUE(has(r.err, "[rc 1]")) << r.err;
        }
    }
    auto r = box.run({"dir other"});
    EXPECT_TRUE(has(r.out, " Directory of other")) << r.out;
    EXPECT_TRUE(has(r.out, "n.txt")) << r.out;
    EXPECT_TRUE(has(r.out, "2 file(s)")) << r.out;
}

// Linux allows control characters in file names. Printed raw, a line feed would turn one name into
// two listing lines, and an escape sequence would reach the terminal.
TEST(Dir, ANameThatWouldSplitOrEscapeItsLineIsLeftOut) {
    Sandbox box;
    for (const char* name : {"A.BM", "B\nPWNED.BM", "C\x1b]0;x\a.BM", "D\r.BM", "E\x7f.BM"})
        write_file(box / name, "");
    for (const char* line : {"dir /B *.bm", "dir *.bm"}) {
        auto r = box.run({line});
        EXPECT_TRUE(has(r.out, "A.BM")) << r.out;
        EXPECT_FALSE(has(r.out, "PWNED")) << r.out;
        // Neither stream may carry the raw bytes. The line feed can't be in this list, since it
        // also ends ordinary lines; the PWNED check covers it.
        for (const char* raw : {"\x1b", "\r", "\x7f"})
            EXPECT_FALSE(has(r.out, raw) || has(r.err, raw)) << line << ": " << raw;
        // The warning shows the line feed as the four characters \x0A, so the name stays on one
        // line.
        EXPECT_TRUE(has(r.err, "Name left out of the listing - B\\x0APWNED.BM")) << r.err;
    }
}

TEST(Sort, LinesWithoutRegardToCase) {
    Sandbox box;
    write_file(box / "in.txt", "b\r\nB\nA.BM\na\n\nc");
    auto r = box.run({"sort < in.txt", "sort /R in.txt"});
    // The carriage return is dropped and the last line, c, gains a line end. b and B compare equal
    // and keep their input order in both directions, so /R is not simply the first result read
    // backwards.
    EXPECT_EQ(r.out, "\na\nA.BM\nb\nB\nc\nc\nb\nB\nA.BM\na\n\n");
}

TEST(Copy, WildcardsIntoADirectoryAndFiles) {
    Sandbox box;
    write_file(box / "dark/LEVEL.LEV", "lev");
    write_file(box / "dark/level.o", "obj");
    write_file(box / "dark/jedi.lvl", "list");
    write_file(box / "brqtest/JEDI.LVL", "old");
    fs::create_directories(box / "brqtest/keep");
    add_probe(box / "pullfile");

    // Six commands give five counts, because the third sends its own to NUL. The fourth matches
    // nothing: it still prints a count of 0, and its complaint goes to standard error. In the last
    // one *.bak takes the base name of the source, so LEVEL.LEV becomes LEVEL.bak. The name
    // pullfile.exe stands for the file pullfile, which has no extension on disk.
    auto r = box.run({"copy dark\\level.* brqtest", "copy dark\\jedi.lvl brqtest",
                      "copy pullfile.exe brqtest > NUL", "copy dark\\*.3do brqtest",
                      "copy dark\\jedi.lvl new.lst", "copy brqtest\\*.lev *.bak"});
    EXPECT_EQ(r.out,
              "        2 file(s) copied\n        1 file(s) copied\n        0 file(s) copied\n"
              "        1 file(s) copied\n        1 file(s) copied\n");
    EXPECT_EQ(read_file(box / "brqtest/LEVEL.LEV"), "lev");
    EXPECT_EQ(read_file(box / "brqtest/level.o"), "obj");
    // JEDI.LVL is the file DOS takes for jedi.lvl: replaced, not doubled.
    EXPECT_EQ(read_file(box / "brqtest/JEDI.LVL"), "list");
    EXPECT_FALSE(fs::exists(box / "brqtest/jedi.lvl"));
    EXPECT_EQ(read_file(box / "new.lst"), "list");
    EXPECT_EQ(read_file(box / "LEVEL.bak"), "lev");
    EXPECT_TRUE(has(r.err, "File not found - dark\\*.3do")) << r.err;
    // The copied program still runs.
    r = box.run({"cd brqtest", "pullfile x"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(probe_lines(r.out, "exe "),
              std::vector<std::string>{(box / "brqtest/pullfile").string()});
}

TEST(Copy, LargeFilesWholeAndSeveralSourcesJoinedInOrder) {
    Sandbox box;
    // Larger than any one transfer of the copy, in a pattern that shows a
    // piece lost, doubled or moved.
    std::string big;
    // Gives "0,1,2," and so on up to the first length of at least 1000003 bytes. As the numbers
    // keep rising, no two stretches of some length are alike.
    for (int i = 0; big.size() < 1000003; ++i) big += std::to_string(i) + ",";
    write_file(box / "dark/big.dat", big);
    write_file(box / "dark/a.txt", "first\n");
    write_file(box / "dark/b.txt", big);
    write_file(box / "dark/c.txt", "last\n");
    write_file(box / "joined.txt", "the old content");
    // ?.txt takes a, b and c in that order and leaves out big.dat. Sources joined into one target
    // count as one file copied, and the target's old content must be gone.
    auto r = box.run({"copy dark\\big.dat copied.dat", "copy dark\\?.txt joined.txt"});
    EXPECT_EQ(r.out, "        1 file(s) copied\n        1 file(s) copied\n") << r.err;
    EXPECT_TRUE(read_file(box / "copied.dat") == big);
    const std::string joined = read_file(box / "joined.txt");
    // Compared inside EXPECT_TRUE, so a failure prints the size and not a megabyte of text.
    EXPECT_TRUE(joined == "first\n" + big + "last\n") << joined.size() << " bytes";
}

TEST(Copy, NeverOntoItself) {
    Sandbox box;
    write_file(box / "dark/a.txt", "keep me");
    // The first target is a directory that leads back to the source, the second the same file in
    // other case. Both must be recognised before the target is opened for writing, since
    // truncating it would empty the source.
    auto r = box.run({"copy dark\\a.txt dark", "copy dark\\*.* DARK\\A.TXT"});
    EXPECT_EQ(read_file(box / "dark/a.txt"), "keep me");
    EXPECT_TRUE(has(r.err, "cannot be copied onto itself")) << r.err;
    EXPECT_TRUE(has(r.err, "[rc 1]")) << r.err;
}

TEST(Del, WildcardsFilesOnlyNoQuestion) {
    Sandbox box;
    for (const char* f : {"brqtest/a.bm", "brqtest/B.WAX", "brqtest/sub/deep.txt", "testlevl.gob"})
        write_file(box / f, "x");
    add_probe(box / "pullfile");
    // *.* takes the files of brqtest but neither the directory sub nor what lies in it. NUL stands
    // for the null device, and deleting it must leave /dev/null alone, which matters when the
    // tests run as root.
    auto r = box.run({"del brqtest\\*.*", "del testlevl.gob", "del pullfile.exe > NUL",
                      "erase missing.txt", "del NUL"});
    EXPECT_FALSE(fs::exists(box / "brqtest/a.bm"));
    EXPECT_FALSE(fs::exists(box / "brqtest/B.WAX"));
    EXPECT_TRUE(fs::exists(box / "brqtest/sub/deep.txt"));
    EXPECT_FALSE(fs::exists(box / "testlevl.gob"));
    EXPECT_FALSE(fs::exists(box / "pullfile"));
    EXPECT_TRUE(has(r.err, "File not found - missing.txt")) << r.err;
    EXPECT_TRUE(fs::exists("/dev/null"));
}

TEST(Deltree, RemovesATreeButNotWhatLinksPointTo) {
    Sandbox box;
    write_file(box / "outside/precious.txt", "x");
    write_file(box / "gobdata/dark.GOX/A.BM", "x");
    write_file(box / "gobdata/dark.GOX/sub/B.BM", "x");
    // The link must be removed as a link; following it would delete precious.txt, which lies
    // outside the tree.
    fs::create_directory_symlink(box / "outside", box / "gobdata/dark.GOX/link");
    // The first name differs in case from the directory on disk. The second tree does not exist,
    // and the run must still end with 0.
    auto r = box.run({"deltree /Y gobdata\\DARK.GOX > NUL", "deltree /Y gobdata\\never.gox"});
    EXPECT_FALSE(fs::exists(box / "gobdata/dark.GOX"));
    EXPECT_TRUE(fs::exists(box / "outside/precious.txt"));
    EXPECT_TRUE(fs::exists(box / "gobdata"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(Directories, MdRdMoveRen) {
    Sandbox box;
    write_file(box / "gobx$$$.bat", "bat");
    write_file(box / "a.txt", "a");
    write_file(box / "b.txt", "b");
    write_file(box / "full/x", "x");
    // The commands build on each other: a.txt becomes first.txt, then the wildcard ren makes
    // first.doc and b.doc. Renaming b.doc to first.doc must fail, as that name is taken, and the
    // last move takes both. Finding "a" in first.doc and "b" in b.doc shows that nothing was
    // overwritten.
    auto r =
        box.run({"md gobdata > NUL", "md gobdata", "md no\\such", "move gobx$$$.bat gobdata > NUL",
                 "md empty", "rd empty", "rd full", "move a.txt first.txt", "ren *.txt *.doc",
                 "ren b.doc first.doc", "move *.doc gobdata"});
    EXPECT_TRUE(fs::is_directory(box / "gobdata"));
    EXPECT_EQ(read_file(box / "gobdata/gobx$$$.bat"), "bat");
    EXPECT_FALSE(fs::exists(box / "empty"));
    EXPECT_TRUE(fs::exists(box / "full/x"));
    EXPECT_EQ(read_file(box / "gobdata/first.doc"), "a");
    EXPECT_EQ(read_file(box / "gobdata/b.doc"), "b");
    EXPECT_TRUE(has(r.err, "Unable to create directory - gobdata")) << r.err;
    EXPECT_TRUE(has(r.err, "Unable to create directory - no\\such")) << r.err;
    EXPECT_TRUE(has(r.err, "not directory, or directory not empty - full")) << r.err;
    EXPECT_TRUE(has(r.err, "Duplicate file name")) << r.err;
}

TEST(Text, TypeEchoRem) {
    Sandbox box;
    write_file(box / "a.txt", "one\r\n");
    write_file(box / "b.txt", "two");
    struct Case {
        std::string line, out;
    };
    // type joins files byte for byte, keeping the carriage return and adding no line end. echo
    // drops one blank after its name and those at the end of the line, but keeps the rest. rem
    // takes the whole line as its remark, so its > makes no file and its | starts no sort.
    const Case cases[] = {
        {"type a.txt b.txt", "one\r\ntwo"},
        {"echo  two  blanks  ", " two  blanks\n"},
        {"ECHO hi>x.txt", ""},
        {"echo.", "\n"},
        {"echo", "ECHO is on\n"},
        {"echo off", ""},
        {"rem > made.txt", ""},
        {"REM | sort", ""},
        {"type missing.txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(box.run({c.line}).out, c.out) << c.line;
    EXPECT_EQ(read_file(box / "x.txt"), "hi\n");
    EXPECT_FALSE(fs::exists(box / "made.txt"));
}

// A missing or refused operand: every built-in gives a non-zero result and
// says what went wrong, naming the operand where its message has room for it.
TEST(Builtins, MissingOrRefusedOperandsFail) {
    struct Case {
        std::string line, err;
    };
    const Case cases[] = {
        {"cd nodir", "Invalid directory"},
        {"cd here.txt", "Invalid directory"},
        {"E:", "Drive E: is not ready"},
        {"dir /B missing.*", "File not found"},
        {"sort missing.txt", "File not found - missing.txt"},
        {"sort < missing.txt", "File not found - missing.txt"},
        {"copy missing.txt x.txt", "File not found - missing.txt"},
        {"copy here.txt here.txt", "File cannot be copied onto itself - here.txt"},
        {"del missing.txt", "File not found - missing.txt"},
        {"md sub", "Unable to create directory - sub"},
        {"rd missing", "directory not empty - missing"},
        {"rd here.txt", "directory not empty - here.txt"},
        {"move missing.txt sub", "File not found - missing.txt"},
        {"ren missing.txt y.txt", "Duplicate file name or file not found"},
        {"ren here.txt sub", "Duplicate file name or file not found - here.txt"},
        {"type missing.txt", "File not found - missing.txt"},
        {"type here.txt missing.txt", "File not found - missing.txt"},
        {"echo x >", "Syntax error"},
        {"| sort", "Syntax error"},
        {"echo x |", "Syntax error"},
    };
    // A fresh sandbox for each case keeps one command's effects from the next. here.txt is an
    // operand in several of them, and a refused command must leave its content as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Sandbox box;
        write_file(box / "here.txt", "x");
        fs::create_directories(box / "sub");
        auto r = box.run({c.line});
        EXPECT_NE(r.exit_code, 0) << r.err;
        EXPECT_TRUE(has(r.err, c.err)) << r.err;
        EXPECT_FALSE(has(r.err, "[rc 0]")) << r.err;
        EXPECT_EQ(read_file(box / "here.txt"), "x");
    }
}

}  // namespace
