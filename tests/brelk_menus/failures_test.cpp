// A failure of what BRELK runs outside graphics stays on the text screen
// until a key: "Press a key to return to BRELK" under what the program wrote.
#include <gtest/gtest.h>

#include "tests/brelk_menus/fixture.hpp"

namespace menus_test {
namespace {

constexpr const char* kPrompt = "Press a key to return to BRELK";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Failures, AFailedProgramKeepsTheTextScreenUntilAKey) {
    struct Case {
        const char* what;
        const char* ini;
        const char* fail;  // the stand-in that fails
        const char* keys;  // up to the program's end
        const char* message;
        bool waits;
    };
    const Case cases[] = {
        {"the editor ends with 3", "", "editor", "t t", "editor failed", true},
        {"the VOC converter is not there", "", "", "v v 2 {Enter}",
         "Bad command or file name - vocconv", true},
        {"the game's emulator is not there", "[DOS-EMULATOR]\r\nCOMMAND=dosboxx\r\n", "", "x",
         "Cannot run dark: the DOS emulator dosboxx", true},
        {"the shell ends with 3", "", "pager", "z", "pager failed", false},
        {"the level list fails with graphics on", "", "lvlnames", "l c", "", false},
        {"the editor ends well", "", "", "t t", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Brelk b;
        b.write_ini(c.ini);
        if (std::string(c.what).find("converter is not") != std::string::npos)
            fs::remove(b.brelk() / "vocconv");
        test::write_file(b.brelk() / "sounds" / "A.VOC", "a");
        if (std::string(c.fail) == "lvlnames") {
            fs::remove(b.brelk() / "lvlnames");
            fs::copy_file(MENUS_STANDIN, b.brelk() / "lvlnames");
        }
        test::write_bytes(b.game() / "DARK.COM", {0xCD, 0x20});
        const std::map<std::string, std::optional<std::string>> env = {{"MENUS_FAIL", c.fail}};

        // The key script ends at the next key wait: the prompt's, or the menu's.
        test::RunResult r = b.run_on_one_screen(c.keys, env);
        EXPECT_EQ(r.exit_code, 99) << r.out;
        const std::size_t shots = b.screenshots().size();
        const std::size_t message = r.out.find(c.message), prompt = r.out.find(kPrompt);
        EXPECT_NE(message, std::string::npos) << r.out;
        if (!c.waits) {
            EXPECT_EQ(prompt, std::string::npos) << r.out;
            continue;
        }
        ASSERT_NE(prompt, std::string::npos) << r.out;
        EXPECT_LT(message, prompt) << r.out;
        // Graphics come back after the key, not before.
        r = b.run_on_one_screen(std::string(c.keys) + " {Space}", env);
        EXPECT_EQ(r.exit_code, 99) << r.out;
        EXPECT_EQ(count(r.out, kPrompt), 1u) << r.out;
        EXPECT_EQ(count(r.out, c.message), 1u) << r.out;
        EXPECT_EQ(b.screenshots().size(), shots + 1);
    }
}

// Standard output kept apart from standard error (a log): the line the
// interpreter said for a command it could not run comes over the prompt.
TEST(Failures, AMessageOnStandardErrorIsRepeatedOverThePromptInALog) {
    Brelk b;
    b.write_ini("[DOS-EMULATOR]\r\nCOMMAND=dosboxx\r\n");
    test::write_bytes(b.game() / "DARK.COM", {0xCD, 0x20});
    test::RunResult r = b.run("x");
    EXPECT_EQ(r.exit_code, 99);
    const std::string message =
        "Cannot run dark: the DOS emulator dosboxx ([DOS-EMULATOR] COMMAND) is not installed";
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(message + "\n\n" + kPrompt), std::string::npos) << r.out;
}

TEST(Failures, ARefusedNameWaitsForAKeyOnTheTextScreen) {
    Brelk b;
    test::write_bytes(b.brelk() / "textures" / "MY TEX.BM", simple_bm(4, 2, 5));
    const std::string message =
        "The name \"MY TEX.BM\" is no plain file name; nothing is run for it.\n\n" +
        std::string(kPrompt);
    test::RunResult r = b.run("v b v {Enter}");
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    const std::size_t shots = b.screenshots().size();
    // The key: graphics and the picker again.
    r = b.run("v b v {Enter} {Space} {Esc} {Esc} {Esc} {Esc}");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count(r.out, kPrompt), 1u) << r.out;
    EXPECT_GT(b.screenshots().size(), shots);
    EXPECT_TRUE(b.records().empty());
}

// A command BRELK refuses to run while graphics are on (a typed directory
// that would add a pipe) is said on the text screen too, until a key.
TEST(Failures, ACommandRefusedInGraphicsWaitsForAKeyOnTheTextScreen) {
    Brelk b;
    const std::string keys = "v b c {Ctrl+Y} a|b {Enter} v";
    test::RunResult r = b.run(keys);
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_NE(
        r.out.find("holds |, < or >, which would change the command\n\n" + std::string(kPrompt)),
        std::string::npos)
        << r.out;
    r = b.run(keys + " {Space} {Esc} {Esc} {Esc}");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const std::string& line : b.commands())
        EXPECT_EQ(line.find("a|b"), std::string::npos) << line;
}

}  // namespace
}  // namespace menus_test
