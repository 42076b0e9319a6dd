// Virtual keys as programs get them from the key script.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.hpp"
#include "toolkit/keys.hpp"

namespace {

// Checks the numbers that getVK returns, mostly by running keyprobe as a child process on a key
// script and comparing the lines it prints. kTable and unlisted_codes supply the keys and expected
// numbers of one long run; the later tests use short scripts for order, hooks and the queue file
// shared between processes. A run without -n goes on until the script is used up, which ends the
// program with exit code 99; a run that gets its -n keys ends with 0.
struct Row {
    const char* key;  // as the script names it
    // Zero stands for a key that has no virtual key. The thousands show the modifier: F1 is 1801
    // alone, 2801 with Alt, 3801 with Ctrl and 4801 with Shift.
    int vk;
};

// Every key of the extended-code table, and the character keys beside them.
const Row kTable[] = {
    {"{Alt+Esc}", 2201},
    {"{Alt+Backspace}", 2203},
    {"{Shift+Tab}", 4001},
    {"{Alt+Q}", 2017},
    {"{Alt+W}", 2023},
    {"{Alt+E}", 2005},
    {"{Alt+R}", 2018},
    {"{Alt+T}", 2020},
    {"{Alt+Y}", 2025},
    {"{Alt+U}", 2021},
    {"{Alt+I}", 2009},
    {"{Alt+O}", 2015},
    {"{Alt+P}", 2016},
    {"{Alt+Enter}", 2204},
    {"{Alt+A}", 2001},
    {"{Alt+S}", 2019},
    {"{Alt+D}", 2004},
    {"{Alt+F}", 2006},
    {"{Alt+G}", 2007},
    {"{Alt+H}", 2008},
    {"{Alt+J}", 2010},
    {"{Alt+K}", 2011},
    {"{Alt+L}", 2012},
    {"{Alt+;}", 2013},
    {"{Alt+Z}", 2026},
    {"{Alt+X}", 2024},
    {"{Alt+C}", 2003},
    {"{Alt+V}", 2022},
    {"{Alt+B}", 2002},
    {"{Alt+N}", 2014},
    {"{Alt+Keypad*}", 2302},
    {"{F1}", 1801},
    {"{F2}", 1802},
    {"{F3}", 1803},
    {"{F4}", 1804},
    {"{F5}", 1805},
    {"{F6}", 1806},
    {"{F7}", 1807},
    {"{F8}", 1808},
    {"{F9}", 1809},
    {"{F10}", 1810},
    {"{Home}", 1701},
    {"{Up}", 1702},
    {"{PgUp}", 1703},
    {"{Alt+Keypad-}", 2303},
    {"{Left}", 1704},
    {"{Right}", 1705},
    {"{Alt+Keypad+}", 2304},
    {"{End}", 1706},
    {"{Down}", 1707},
    {"{PgDn}", 1708},
    {"{Ins}", 1709},
    {"{Del}", 1710},
    {"{Shift+F1}", 4801},
    {"{Shift+F2}", 4802},
    {"{Shift+F3}", 4803},
    {"{Shift+F4}", 4804},
    {"{Shift+F5}", 4805},
    {"{Shift+F6}", 4806},
    {"{Shift+F7}", 4807},
    {"{Shift+F8}", 4808},
    {"{Shift+F9}", 4809},
    {"{Shift+F10}", 4810},
    {"{Ctrl+F1}", 3801},
    {"{Ctrl+F2}", 3802},
    {"{Ctrl+F3}", 3803},
    {"{Ctrl+F4}", 3804},
    {"{Ctrl+F5}", 3805},
    {"{Ctrl+F6}", 3806},
    {"{Ctrl+F7}", 3807},
    {"{Ctrl+F8}", 3808},
    {"{Ctrl+F9}", 3809},
    {"{Ctrl+F10}", 3810},
    {"{Alt+F1}", 2801},
    {"{Alt+F2}", 2802},
    {"{Alt+F3}", 2803},
    {"{Alt+F4}", 2804},
    {"{Alt+F5}", 2805},
    {"{Alt+F6}", 2806},
    {"{Alt+F7}", 2807},
    {"{Alt+F8}", 2808},
    {"{Alt+F9}", 2809},
    {"{Alt+F10}", 2810},
    {"{Ctrl+Left}", 3704},
    {"{Ctrl+Right}", 3705},
    {"{Ctrl+End}", 3706},
    {"{Ctrl+PgDn}", 3708},
    {"{Ctrl+Home}", 3701},
    {"{Alt+1}", 2101},
    {"{Alt+2}", 2102},
    {"{Alt+3}", 2103},
    {"{Alt+4}", 2104},
    {"{Alt+5}", 2105},
    {"{Alt+6}", 2106},
    {"{Alt+7}", 2107},
    {"{Alt+8}", 2108},
    {"{Alt+9}", 2109},
    {"{Alt+0}", 2110},
    {"{Ctrl+PgUp}", 3703},
    {"{F11}", 1811},
    {"{F12}", 1812},
    {"{Shift+F11}", 4811},
    {"{Shift+F12}", 4812},
    {"{Ctrl+F11}", 3811},
    {"{Ctrl+F12}", 3812},
    {"{Alt+F11}", 2811},
    {"{Alt+F12}", 2812},
    {"{Ctrl+Up}", 3702},
    {"{Ctrl+Keypad-}", 3203},
    {"{Ctrl+Keypad+}", 3204},
    {"{Ctrl+Down}", 3707},
    {"{Ctrl+Ins}", 3709},
    {"{Ctrl+Del}", 3710},
    {"{Ctrl+Tab}", 3001},
    {"{Ctrl+Keypad/}", 3201},
    {"{Ctrl+Keypad*}", 3202},
    {"{Alt+Home}", 2701},
    {"{Alt+Up}", 2702},
    {"{Alt+PgUp}", 2703},
    {"{Alt+Left}", 2704},
    {"{Alt+Right}", 2705},
    {"{Alt+End}", 2706},
    {"{Alt+Down}", 2707},
    {"{Alt+PgDn}", 2708},
    {"{Alt+Ins}", 2709},
    {"{Alt+Del}", 2710},
    {"{Alt+Keypad/}", 2301},
    {"{Alt+Tab}", 2202},
    {"{Alt+KeypadEnter}", 2305},
    // Character codes come back as they are.
    {"{Enter}", 13},
    {"{Esc}", 27},
    {"{Backspace}", 8},
    {"{Tab}", 9},
    {"{Space}", 32},
    {"{Ctrl+A}", 1},
    {"{Ctrl+Z}", 26},
    {"a", 97},
    {"Z", 90},
    {"\xc3\xa9", 130},
    {"{Char:255}", 255},
    {"{Keypad*}", 42},
    // Keys whose extended code the table does not list.
    {"{Ctrl+2}", 0},
    {"{Alt+M}", 0},
    {"{Alt+-}", 0},
    {"{Alt+=}", 0},
    {"{Keypad5}", 0},
    {"{Ctrl+Keypad5}", 0},
    {"{Alt+[}", 0},
    {"{Alt+'}", 0},
    {"{Alt+,}", 0},
};

// The extended codes that the table leaves out.
std::vector<int> unlisted_codes() {
    // These 26 codes, the 12 from 2 to 13 and the 89 from 167 to 255 make 127. The 129 rows of
    // kTable with a number above 1000 bring that to 256, so a code added to the table must leave
    // this list.
    std::vector<int> codes = {0,  26, 27, 29, 40, 41, 42,  43,  50,  51,  52,  53,  54,
                              56, 57, 58, 69, 70, 76, 114, 130, 131, 143, 154, 156, 158};
    for (int c = 2; c <= 13; ++c) codes.push_back(c);
    for (int c = 167; c <= 255; ++c) codes.push_back(c);
    return codes;
}

using test::lines;

// args is taken by value so that the program's path can go in front. Without -n among them the run
// ends only when the script does.
test::RunResult probe(const std::string& keys, std::vector<std::string> args = {}) {
    args.insert(args.begin(), KEYPROBE);
    return test::run(args, {.env = {{"BRELK_KEYS", keys}}});
}

TEST(Keys, EveryKeyOfTheTableThroughTheScript) {
    std::string script;
    std::vector<std::string> expected;
    for (const Row& r : kTable) {
        // Blanks separate keys and are not typed themselves, so a blank to be typed needs {Space}.
        script += std::string(r.key) + " ";
        expected.push_back(std::to_string(r.vk));
    }
    for (int code : unlisted_codes()) {
        script += "{Ext:" + std::to_string(code) + "} ";
        expected.push_back("0");
    }
    test::RunResult r = probe(script);
    EXPECT_EQ(r.exit_code, 99);
    std::vector<std::string> got = lines(r.out);
    // Stops here on a missing or extra line, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::string what = i < std::size(kTable) ? kTable[i].key : "an unlisted code";
        EXPECT_EQ(got[i], expected[i]) << what;
    }
}

TEST(Keys, TranslateExtendedOutsideTheTableGivesZero) {
    for (int code : {-1, -1000, 256, 1000, 65535}) EXPECT_EQ(translate_extended(code), 0) << code;
}

TEST(Keys, ScriptEndEndsTheProgramWithExit99) {
    test::RunResult r = probe("a {Up}");
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_EQ(r.out, "97\n1702\n");
    EXPECT_NE(r.err.find("no more keys"), std::string::npos);

    r = probe("");
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_EQ(r.out, "");
}

TEST(Keys, WordsAreTypedInOrderAndUnknownNamesSkipped) {
    // The word gx gives two keys, 103 and 120. The unknown name gives none, but is reported on the
    // error output.
    test::RunResult r = probe("gx {Nonsense} {Enter}");
    EXPECT_EQ(r.out, "103\n120\n13\n");
    EXPECT_NE(r.err.find("{Nonsense}"), std::string::npos);
}

TEST(Keys, WaitHookRunsOncePerKeyAndBeforeTheEnd) {
    // Up is two reads (0, 72) but one key: one hook.
    test::RunResult r = probe("a {Up}", {"-h"});
    EXPECT_EQ(r.exit_code, 99);
    // The last hook belongs to the read that finds the script used up: it runs before the program
    // ends with 99.
    EXPECT_EQ(r.out, "hook\n97\nhook\n1702\nhook\n");
}

TEST(Keys, VKwaitConsumesTheWaitingKey) {
    // -w takes the a before the first printed key, so b (98) is next. The count of 1 is reached
    // before the script's end is met, hence exit code 0.
    test::RunResult r = probe("a b", {"-w", "-n", "1"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "98\n");
}

TEST(Keys, OneQueueAcrossProcesses) {
    test::TempDir dir;
    test::write_file(dir / "keys", "a {F1} b");
    // Each call is a new process that takes one key, so only the file carries the position from
    // one to the next.
    auto run_one = [&] {
        return test::run({KEYPROBE, "-n", "1"},
                         {.env = {{"BRELK_KEYS_FILE", (dir / "keys").string()}}});
    };
    EXPECT_EQ(run_one().out, "97\n");
    EXPECT_EQ(run_one().out, "1801\n");
    // The unread part of the script stays in the file as it was written.
    EXPECT_TRUE(test::read_file(dir / "keys").ends_with("{F1} b"));
    EXPECT_EQ(run_one().out, "98\n");
    EXPECT_EQ(run_one().exit_code, 99);
}

// Keys are read from the queue a piece at a time: a name that runs across
// the pieces' edges, or blanks longer than a piece, are read whole.
TEST(Keys, KeysAcrossTheQueuesPiecesAreReadWhole) {
    test::TempDir dir;
    // {Enter} is seven bytes long. After 505 blanks it ends exactly at byte 512, after 506 its
    // closing brace falls beyond, after 511 only its opening brace comes before, and after 512 it
    // starts there.
    for (std::size_t blanks : {505u, 506u, 511u, 512u, 1030u, 5000u}) {
        test::write_file(dir / "keys", std::string(blanks, ' ') + "{Enter} {F12} x");
        auto r = test::run({KEYPROBE, "-n", "3"},
                           {.env = {{"BRELK_KEYS_FILE", (dir / "keys").string()}}});
        EXPECT_EQ(r.out, "13\n1812\n120\n") << blanks;
    }
}

TEST(Keys, TheQueueFileMadeFromBrelkKeysIsRemovedAtTheEnd) {
    test::TempDir dir;
    // The first script is used up by the one key read, the second still has two keys unread; the
    // file has to go in both cases.
    for (const char* keys : {"a", "a b c"}) {
        // TMPDIR points at the empty test directory, so a queue file left behind would show there.
        test::RunResult r = test::run({KEYPROBE, "-n", "1"},
                                      {.env = {{"BRELK_KEYS", keys}, {"TMPDIR", dir.path()}}});
        EXPECT_EQ(r.out, "97\n");
        EXPECT_TRUE(test::fs::is_empty(dir.path())) << keys;
    }
}

}  // namespace
