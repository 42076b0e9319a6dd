// The terminal as a key source and the terminal's state after a program
// ends, on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>

#include "tests/keyboard/pty.hpp"
#include "tests/support/support.hpp"

namespace {

struct Sequence {
    std::string_view bytes;
    int vk;
};

// What xterm sends for the keys, and the virtual key getVK makes of it.
const Sequence kXterm[] = {
    {"\x1b[A", 1702},
    {"\x1b[B", 1707},
    {"\x1b[C", 1705},
    {"\x1b[D", 1704},
    {"\x1bOA", 1702},
    {"\x1b[H", 1701},
    {"\x1b[F", 1706},
    {"\x1b[1~", 1701},
    {"\x1b[4~", 1706},
    {"\x1b[5~", 1703},
    {"\x1b[6~", 1708},
    {"\x1b[2~", 1709},
    {"\x1b[3~", 1710},
    {"\x1bOP", 1801},
    {"\x1bOQ", 1802},
    {"\x1bOR", 1803},
    {"\x1bOS", 1804},
    {"\x1b[15~", 1805},
    {"\x1b[17~", 1806},
    {"\x1b[18~", 1807},
    {"\x1b[19~", 1808},
    {"\x1b[20~", 1809},
    {"\x1b[21~", 1810},
    {"\x1b[23~", 1811},
    {"\x1b[24~", 1812},
    {"\x1b[1;5A", 3702},
    {"\x1b[1;3D", 2704},
    {"\x1b[1;2P", 4801},
    {"\x1b[15;5~", 3805},
    {"\x1b[Z", 4001},
    {"\x1bx", 2024},
    {"\x1b"
     "a",
     2001},
    {"\x1bm", 0},
    {"\x1b\r", 2204},
    {"\x1b", 27},
    {"\r", 13},
    {"\x7f", 8},
    {"\t", 9},
    {"q", 113},
    {"\x01", 1},
    {std::string_view("\0", 1), 0},  // Ctrl+2 and Ctrl+Space
    {"\xc3\xa9", 130},
};

TEST(TerminalKeys, XtermSequencesGiveTheirVirtualKeys) {
    test::PtyProgram probe({KEYPROBE, "-r"});
    ASSERT_TRUE(probe.wait_for("ready\r\n"));
    for (const Sequence& s : kXterm) {
        probe.type(std::string(s.bytes));
        EXPECT_EQ(probe.next_line(), std::to_string(s.vk)) << testing::PrintToString(s.bytes);
    }
}

TEST(TerminalKeys, EndOfInputGivesEscAtOnce) {
    // Standard input closed: every key wait returns Esc instead of blocking.
    test::RunResult r = test::run({KEYPROBE, "-n", "3"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "27\n27\n27\n");
    r = test::run({KEYPROBE, "-n", "4"}, {.input = "ab"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "97\n98\n27\n27\n");
}

// How the program is brought to its end, and the exit status that gives.
struct Ending {
    const char* name;
    const char* typed;  // typed after "ready"
    const char* keys;   // BRELK_KEYS, or null
    int status;
};

TEST(TerminalMode, RestoredHoweverTheProgramEnds) {
    const Ending endings[] = {
        {"a key", "x", nullptr, 0},
        {"Ctrl+C", "\x03", nullptr, 128 + SIGINT},
        {"end of the key script", "", "", 99},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        std::map<std::string, std::optional<std::string>> env;
        if (e.keys) env["BRELK_KEYS"] = e.keys;
        test::PtyProgram probe({CONIOPROBE, "-t"}, env);
        if (!e.keys) {
            ASSERT_TRUE(probe.wait_for("ready"));
            // Raw while it runs, so the check below can tell a restore.
            EXPECT_FALSE(test::same_mode(probe.mode(), probe.initial_mode()));
            probe.type(e.typed);
        }
        EXPECT_EQ(probe.wait_exit(), e.status);
        EXPECT_TRUE(test::same_mode(probe.mode(), probe.initial_mode()));
        // Cursor shown again and colours reset after the last drawing.
        const std::string& out = probe.output();
        auto hidden = out.find("\x1b[?25l");
        ASSERT_NE(hidden, std::string::npos);
        EXPECT_NE(out.find("\x1b[0m\x1b[?25h", hidden), std::string::npos);
    }
}

TEST(TerminalMode, SigtermRestoresTheTerminal) {
    test::PtyProgram probe({CONIOPROBE, "-t"});
    ASSERT_TRUE(probe.wait_for("ready"));
    ASSERT_FALSE(test::same_mode(probe.mode(), probe.initial_mode()));
    probe.terminate();
    EXPECT_EQ(probe.wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(test::same_mode(probe.mode(), probe.initial_mode()));
}

TEST(TerminalMode, GivenBackForAnotherProgramAndTakenAgain) {
    test::PtyProgram probe({CONIOPROBE, "-s"});
    ASSERT_TRUE(probe.wait_for("suspended"));
    EXPECT_TRUE(test::same_mode(probe.mode(), probe.initial_mode()));
    probe.type("a line\n");
    ASSERT_TRUE(probe.wait_for("resumed"));
    EXPECT_FALSE(test::same_mode(probe.mode(), probe.initial_mode()));
    probe.type("z");
    ASSERT_TRUE(probe.wait_for("key 122"));
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_TRUE(test::same_mode(probe.mode(), probe.initial_mode()));
}

}  // namespace
