// The string editor driven by key scripts through a probe program: the
// results it returns, the beeps, and the field on its screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace {

// The probe's field and colours.
constexpr int kX = 24, kY = 100;
constexpr int kFore = 14, kBack = 1, kCursor = 6;
constexpr int kFore_under_cursor = kFore ^ kCursor, kBack_under_cursor = kBack ^ kCursor;

struct Edit {
    test::RunResult run;
    std::vector<test::Image> shots;
    int beeps = 0;
};

Edit edit(const std::string& text, int maxlen, int maxdisplay, const std::string& keys) {
    test::TempDir dir;
    Edit e;
    e.run = test::run({test::program("stredit_probe").string(), text, std::to_string(maxlen),
                       std::to_string(maxdisplay)},
                      {.env = {{"BRELK_KEYS", keys},
                               {"BRELK_KEYS_FILE", std::nullopt},
                               {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) e.shots.push_back(*image);
    for (std::size_t at = 0; (at = e.run.err.find("beep 2000", at)) != std::string::npos; ++at)
        ++e.beeps;
    return e;
}

// The cell of the field that the cursor covers (all its pixels in the
// exclusive-or colours), or -1.
int cursor_cell(const test::Image& image, int cells) {
    for (int k = 0; k < cells; ++k) {
        bool covered = true;
        for (int y = 0; y < 8 && covered; ++y)
            for (int x = 0; x < 8 && covered; ++x) {
                int c = image.at(kX + 8 * k + x, kY + y);
                covered = c == kFore_under_cursor || c == kBack_under_cursor;
            }
        if (covered) return k;
    }
    return -1;
}

struct Case {
    const char* name;
    std::string text;
    int maxlen;
    std::string keys;
    std::string out;  // the probe's line: result and text
    int beeps;
};

TEST(Stredit, ResultsAndBeeps) {
    const std::string full127(127, 'q');
    const Case cases[] = {
        {"enter at once", "hello", 79, "{Enter}", "13 [hello]\n", 0},
        {"esc keeps the edits", "hello", 79, "{Backspace} p {Esc}", "27 [hellp]\n", 0},
        {"insert before the cursor", "abc", 79, "{Left} X {Enter}", "13 [abXc]\n", 0},
        {"home, del, end", "abc", 79, "{Home} {Del} {End} d {Enter}", "13 [bcd]\n", 0},
        {"right stops at the end", "ab", 79, "{Right} {Right} z {Enter}", "13 [abz]\n", 0},
        {"left stops at the start", "ab", 79, "{Left} {Left} {Left} z {Enter}", "13 [zab]\n", 0},
        {"backspace at position 0 beeps", "abc", 79, "{Home} {Backspace} {Enter}", "13 [abc]\n", 1},
        {"del at the end beeps", "abc", 79, "{Del} {Enter}", "13 [abc]\n", 1},
        {"typing into a full text beeps", "abcd", 4, "x {Home} y {Enter}", "13 [abcd]\n", 2},
        {"maxlen above 127 is 127", full127, 200, "x {Enter}", "13 [" + full127 + "]\n", 1},
        {"keys of 1000 and more beep", "abc", 79, "{F1} {Up} {Alt+X} {Enter}", "13 [abc]\n", 3},
        {"ctrl+y then ctrl+r", "start", 79, "{Ctrl+Y} new {Ctrl+R} {Enter}", "13 [start]\n", 0},
        {"ctrl+y empties", "start", 79, "{Ctrl+Y} {Backspace} {Enter}", "13 []\n", 1},
        {"control characters are inserted", "ab", 79, "{Tab} {Ctrl+A} {Enter}", "13 [ab\t\x01]\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Edit e = edit(c.text, c.maxlen, 38, c.keys);
        EXPECT_EQ(e.run.exit_code, 0) << e.run.err;
        EXPECT_EQ(e.run.out, c.out);
        EXPECT_EQ(e.beeps, c.beeps);
    }
}

TEST(Stredit, FirstPictureShowsTextAndCursorAfterIt) {
    Edit e = edit("hello", 79, 10, "{Enter}");
    ASSERT_EQ(e.shots.size(), 1u);
    const auto& shot = e.shots[0];
    EXPECT_EQ(test::text_at(shot, kX, kY, 10, kFore), "hello");
    EXPECT_EQ(cursor_cell(shot, 10), 5);
    // The rest of the field is background; outside it nothing was drawn.
    for (int x = kX + 48; x < kX + 80; ++x) EXPECT_EQ(shot.at(x, kY + 3), kBack) << x;
    EXPECT_EQ(shot.at(kX + 80, kY + 3), 0);
    EXPECT_EQ(shot.at(kX - 1, kY + 3), 0);
    EXPECT_EQ(shot.at(kX, kY + 8), 0);
}

TEST(Stredit, FieldScrollsToKeepTheCursorInTheLastCell) {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
    ASSERT_EQ(text.size(), 60u);
    std::string keys = "{Home}";
    for (int i = 0; i < 50; ++i) keys += " {Right}";
    Edit e = edit(text, 79, 38, keys + " {Enter}");
    ASSERT_EQ(e.shots.size(), 52u);

    // The first picture shows the whole text from the field's left edge,
    // beyond the field too; the cursor (at 60) covers the last cell.
    const auto& first = e.shots.front();
    EXPECT_EQ(test::text_at(first, kX, kY, 37, kFore), text.substr(0, 37));
    EXPECT_EQ(cursor_cell(first, 38), 37);
    EXPECT_EQ(test::text_at(first, kX + 8 * 38, kY, 22, kFore), text.substr(38));

    // Cursor at position 50: characters 13 to 50, the cursor over the last.
    const auto& at50 = e.shots.back();
    EXPECT_EQ(test::text_at(at50, kX, kY, 37, kFore), text.substr(13, 37));
    EXPECT_EQ(test::glyph_at(at50, kX + 8 * 37, kY, kFore_under_cursor), text[50]);
    EXPECT_EQ(cursor_cell(at50, 38), 37);
    // Clearing touches only the field: the first picture's tail stays.
    EXPECT_EQ(test::text_at(at50, kX + 8 * 38, kY, 22, kFore), text.substr(38));

    // After Home the field shows the start again, cursor on the first cell.
    const auto& home = e.shots[1];
    EXPECT_EQ(test::text_at(home, kX + 8, kY, 37, kFore), text.substr(1, 37));
    EXPECT_EQ(cursor_cell(home, 38), 0);
}

TEST(Stredit, CtrlYThenCtrlRShowsTheStartingTextWithTheCursorAtItsEnd) {
    Edit e = edit("start", 79, 38, "{Ctrl+Y} {Ctrl+R} {Enter}");
    ASSERT_EQ(e.shots.size(), 3u);
    EXPECT_EQ(test::text_at(e.shots[1], kX, kY, 38, kFore), "");
    EXPECT_EQ(cursor_cell(e.shots[1], 38), 0);
    EXPECT_EQ(test::text_at(e.shots[2], kX, kY, 38, kFore), "start");
    EXPECT_EQ(cursor_cell(e.shots[2], 38), 5);
}

TEST(Stredit, BeepingKeysChangeNeitherTextNorCursor) {
    Edit e = edit("abc", 79, 38, "{Left} {F1} {Enter}");
    ASSERT_EQ(e.shots.size(), 3u);
    for (int i : {1, 2}) {
        EXPECT_EQ(test::text_at(e.shots[i], kX, kY, 2, kFore), "ab");
        EXPECT_EQ(test::glyph_at(e.shots[i], kX + 16, kY, kFore_under_cursor), 'c');
        EXPECT_EQ(cursor_cell(e.shots[i], 38), 2);
    }
}

}  // namespace
