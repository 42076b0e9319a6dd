// Filling BRELK's command templates into the 127-byte command buffer.
#include <gtest/gtest.h>

#include <filesystem>

#include "brelk/command.hpp"
#include "tests/support/support.hpp"

namespace {

// Checks how a template and its values become a command line in a buffer of fixed size, and that a
// line which cannot be built is refused whole: the result is false, the line empty and the reason
// given. Calls made through fill also check that nothing is written past the size they pass.
// run_command builds on the same formatting, and turns a refusal into -1 and a message on stderr
// with nothing run.
struct Filled {
    bool ok;
    std::string line, why;
};

// With a size of 0 there is no room even for the end of the string, so the line is taken as empty
// instead of reading the guard byte as text.
Filled fill(const char* tmpl, std::initializer_list<CommandValue> values,
            std::size_t size = COMMAND_SIZE) {
    std::vector<char> out(size + 1, 'x');  // one byte more, to catch a write past `size`
    std::string why;
    bool ok = format_command(out.data(), size, why, tmpl, values);
    EXPECT_EQ(out[size], 'x') << tmpl;
    return {ok, size > 0 ? std::string(out.data()) : std::string(), why};
}

TEST(Format, TemplatesOfTheMenus) {
    struct Case {
        const char* tmpl;
        std::vector<const char*> values;
        const char* line;
    };
    // "%-2.2s" both cuts and fills to two characters: "c:\dark" gives "c:" and "c" gives "c ". In
    // "%sp" the p is plain text after the value. Values left over are ignored.
    const std::vector<Case> cases = {
        {"dir /B %s\\*.bm  | sort > temp\\bms.$$$",
         {"textures"},
         "dir /B textures\\*.bm  | sort > temp\\bms.$$$"},
        {"%-2.2s", {"c:\\dark"}, "c:"},
        {"%-2.2s", {"c"}, "c "},
        {"cd %s", {"\\dark"}, "cd \\dark"},
        {"arclist %s /r > gobdata\\%s%s",
         {"c:\\dark\\dark.gob", "dark", ".goM"},
         "arclist c:\\dark\\dark.gob /r > gobdata\\dark.goM"},
        {"texout %s %s\\%s %sp",
         {"textures\\W.BM", "dark", "brelk.pal", "textures\\W.BM"},
         "texout textures\\W.BM dark\\brelk.pal textures\\W.BMp"},
        {"del temp\\pals.$$$ > NUL", {}, "del temp\\pals.$$$ > NUL"},
        {"100%% %s", {"sure"}, "100% sure"},
        {"edit %s", {"BRELK.INI", "unused"}, "edit BRELK.INI"},
    };
    for (const Case& c : cases) {
        std::vector<CommandValue> values(c.values.begin(), c.values.end());
        char out[COMMAND_SIZE];
        std::string why;
        EXPECT_TRUE(format_command(out, sizeof out, why, c.tmpl, values)) << c.tmpl << ": " << why;
        EXPECT_EQ(std::string(out), c.line) << c.tmpl;
    }
    EXPECT_EQ(fill("level %d of %-3d|%c", {7, 12, 'x'}).line, "level 7 of 12 |x");
}

// The check is on the values, not on the template: the menus' own templates contain | and > and
// must pass, but the same characters coming from a file name would start another command or
// redirect the output.
TEST(Format, ValuesThatWouldChangeTheCommandAreRefused) {
    for (const char* name : {"a|b.bm", "x>y.bm", "in<put", ">"}) {
        Filled f = fill("texlook %s\\%s %s\\%s", {"textures", name, "dark", "brelk.pal"});
        EXPECT_FALSE(f.ok) << name;
        EXPECT_EQ(f.line, "") << name;
        EXPECT_NE(f.why.find(std::string("\"") + name + "\""), std::string::npos) << f.why;
    }
    // Only the part that goes into the line counts.
    EXPECT_TRUE(fill("%-2.2s", {"c:\\a|b"}).ok);
}

// The directory case comes to 7 + 110 + 29 = 146 characters. The huge width must be refused and
// not wrap round to a small number. A size of 1 holds the end of the string only, so "x" fails and
// an empty template passes.
TEST(Format, LinesThatDoNotFitAreRefusedNotCut) {
    std::string dir(110, 'd');
    EXPECT_TRUE(fill("copy %s", {std::string(121, 'a')}).ok);  // 126 characters
    Filled f = fill("copy %s", {std::string(122, 'a')});       // 127: no room for the end
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.line, "");
    EXPECT_NE(f.why.find("127 characters"), std::string::npos) << f.why;
    EXPECT_FALSE(fill("dir /B %s\\*.pal | sort > temp\\pals.$$$", {dir}).ok);
    EXPECT_FALSE(fill("x%99999999999999999999s", {"a"}).ok);
    EXPECT_FALSE(fill("x", {}, 1).ok);
    EXPECT_TRUE(fill("", {}, 1).ok);
}

TEST(Format, TemplatesAskingForWhatIsNotGivenAreRefused) {
    // call_editor and friends come from BRELK.INI: their conversions are not ours.
    for (const char* tmpl : {"edit %s %s", "edit %n", "edit %", "edit %d", "edit %f", "edit %p"}) {
        // A single text value is given, so a second %s has nothing to take and %d has a value of
        // the wrong kind. The reason quotes the whole template, which lets the user find the
        // setting.
        Filled f = fill(tmpl, {"BRELK.INI"});
        EXPECT_FALSE(f.ok) << tmpl;
        EXPECT_NE(f.why.find(tmpl), std::string::npos) << f.why;
    }
}

// The template would create a file, so the missing file proves that nothing ran. The second call
// shows that the template itself works and that only the value was at fault.
TEST(Format, RunCommandRefusesWithoutRunning) {
    test::TempDir dir;
    std::string made = (dir / "made.txt").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_command("echo %s > %s", "a|b.bm", made), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"a|b.bm\""), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(made));
    // The same line with a harmless value runs.
    EXPECT_EQ(run_command("echo %s > %s", "a.bm", made), 0);
    EXPECT_EQ(test::read_file(made), "a.bm\n");
}

}  // namespace
