// The text console's cell buffer, its scrolling rule and its output.
#include "platform/conio/conio.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <array>
#include <string>
#include <vector>

#include "platform/conio/cp437.hpp"
#include "tests/keyboard/pty.hpp"
#include "tests/support/support.hpp"

namespace {

using conio::cell;

// The characters of row y from column x on, n of them.
std::string row_text(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(cell(x + i, y).ch);
    return s;
}

class Conio : public testing::Test {
  protected:
    // The screen, the attribute and the scroll switch outlive a single test. The attribute is set
    // before the screen is cleared, so that blank cells hold 7, which tests below expect of cells
    // they did not touch.
    void SetUp() override {
        conio::_wscroll = 1;
        conio::textattr(7);
        conio::clrscr();
    }
    void TearDown() override { conio::_wscroll = 1; }

  private:
    test::QuietStdout quiet_;  // the console's plain text would fill the test log
};

TEST_F(Conio, WritesCellsWithTheAttributeAndWrapsAtTheLastColumn) {
    conio::textattr(0x1E);
    conio::gotoxy(78, 3);
    conio::cputs("abcd");
    EXPECT_EQ(row_text(78, 3, 3), "abc");
    EXPECT_EQ(cell(1, 4).ch, 'd');
    EXPECT_EQ(cell(1, 4).attr, 0x1E);
    EXPECT_EQ(cell(77, 3).attr, 7);
    EXPECT_EQ(conio::wherex(), 2);
    EXPECT_EQ(conio::wherey(), 4);
}

// From (5, 2), a goes to column 5 and b to 6; the backspace returns to 6, where c replaces b and
// leaves the cursor at 7. LF keeps that column for d, CR takes e to column 1, and the bell moves
// nothing.
TEST_F(Conio, ControlCharactersMoveWithoutDrawing) {
    conio::gotoxy(5, 2);
    conio::cputs("ab\bc\nd\re\a");
    EXPECT_EQ(row_text(5, 2, 3), "ac ");  // b overwritten after one step back
    EXPECT_EQ(cell(7, 3).ch, 'd');        // LF: next row, same column
    EXPECT_EQ(cell(1, 3).ch, 'e');        // CR: first column
    EXPECT_EQ(conio::wherex(), 2);
}

TEST_F(Conio, ScrollsPastTheLastRowOnlyWhenTheSwitchIsOn) {
    struct Case {
        int wscroll;
        bool scrolls;
    };
    for (Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.wscroll);
        conio::clrscr();
        conio::gotoxy(1, 1);
        conio::cputs("top");
        conio::_wscroll = c.wscroll;
        conio::gotoxy(80, 25);
        // Filling the last cell takes the cursor past row 25. With scrolling on, the rows go up by
        // one, so Z is found in row 24 and "top" is lost; with it off, only the cursor returns to
        // column 1.
        conio::cputs("Z");
        EXPECT_EQ(row_text(1, 1, 3), c.scrolls ? "   " : "top");
        EXPECT_EQ(cell(80, c.scrolls ? 24 : 25).ch, 'Z');
        EXPECT_EQ(conio::wherex(), 1);
        EXPECT_EQ(conio::wherey(), 25);
    }
}

TEST_F(Conio, GettextAndPuttextCopyCellsOnScreenOnly) {
    conio::gotoxy(10, 5);
    conio::textattr(0x4F);
    conio::cputs("xy");
    // Two columns by two rows, each cell a character and then its attribute, row by row: 2 * 2 * 2
    // = 8 bytes. saved[4] and saved[5] are thus the blank cell (10, 6).
    unsigned char saved[8] = {};
    ASSERT_EQ(conio::gettext(10, 5, 11, 6, saved), 1);
    EXPECT_EQ(saved[0], 'x');
    EXPECT_EQ(saved[1], 0x4F);
    EXPECT_EQ(saved[2], 'y');
    EXPECT_EQ(saved[4], ' ');
    EXPECT_EQ(saved[5], 7);

    ASSERT_EQ(conio::puttext(40, 20, 41, 21, saved), 1);
    EXPECT_EQ(row_text(40, 20, 2), "xy");
    EXPECT_EQ(cell(41, 20).attr, 0x4F);

    unsigned char untouched[4] = {1, 2, 3, 4};
    // These are column 0, a right edge at 81, a left edge beyond the right one, and row 26. The
    // second lies partly on the screen and is still refused whole, not cut.
    for (auto [l, t, r, b] : {std::array{0, 1, 1, 1}, std::array{80, 25, 81, 25},
                              std::array{5, 5, 4, 5}, std::array{1, 26, 1, 26}}) {
        EXPECT_EQ(conio::gettext(l, t, r, b, untouched), 0);
        EXPECT_EQ(conio::puttext(l, t, r, b, untouched), 0);
    }
    EXPECT_EQ(untouched[0], 1);
}

TEST_F(Conio, CprintfCutsAtItsBuffer) {
    // Scrolling is off so that (80, 25) stays filled. 4095 = 51 * 80 + 15, so text from column 1
    // ends 15 columns into a row, and a scroll would have left the rest of that row blank.
    conio::_wscroll = 0;
    std::string huge(10000, 'q');
    EXPECT_EQ(conio::cprintf("%s", huge.c_str()), 4095);
    EXPECT_EQ(cell(80, 25).ch, 'q');
}

TEST_F(Conio, GotoxyOutsideTheScreenIsIgnored) {
    conio::gotoxy(3, 4);
    for (auto [x, y] : {std::pair{0, 1}, std::pair{81, 1}, std::pair{1, 0}, std::pair{1, 26}})
        conio::gotoxy(x, y);
    EXPECT_EQ(conio::wherex(), 3);
    EXPECT_EQ(conio::wherey(), 4);
}

TEST(Cp437, EveryCodeHasItsOwnCharacterAndComesBack) {
    std::vector<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        char32_t u = cp437::to_unicode(static_cast<unsigned char>(code));
        // Coming back to the same code also proves that no two of these codes share a character.
        EXPECT_EQ(cp437::from_unicode(u), code) << code;
        char buf[4];
        std::size_t n = cp437::utf8_encode(u, buf);
        char32_t back = 0;
        EXPECT_EQ(cp437::utf8_decode(reinterpret_cast<unsigned char*>(buf), n, back),
                  static_cast<int>(n));
        EXPECT_EQ(back, u);
    }
    EXPECT_EQ(cp437::to_unicode(0xC9), U'\u2554');  // ╔
    EXPECT_EQ(cp437::from_unicode(U'\u20AC'), -1);  // no euro sign
}

TEST(Cp437, MalformedUtf8IsRejected) {
    // In order: an overlong form of U+0000, a surrogate, a five-byte form, a continuation byte
    // alone, and a lead byte followed by an ordinary character.
    for (std::string bad : {"\xc0\x80", "\xed\xa0\x80", "\xf8\x88\x80\x80\x80", "\x80", "\xc3("}) {
        char32_t ch;
        EXPECT_EQ(
            cp437::utf8_decode(reinterpret_cast<const unsigned char*>(bad.data()), bad.size(), ch),
            -1)
            << testing::PrintToString(bad);
    }
}

TEST(ConioOutput, PipesGetPlainUtf8Text) {
    // With a pipe for output, the colour, position, bell and backspace that -p uses leave no
    // trace, and its CR LF comes out as LF.
    test::RunResult r = test::run({CONIOPROBE, "-p"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Box \u2554\u2550\u2557 \u00e9t\u0398\n42% done\nend\n");
}

TEST(ConioOutput, TerminalsGetColoursPositionsAndTheCursorShape) {
    test::PtyProgram probe({CONIOPROBE});
    // The program prints "ready" after drawing and then waits for a key. It prints the code of x,
    // 120, just before it ends, so the output is read only after the exit.
    ASSERT_TRUE(probe.wait_for("ready"));
    probe.type("x");
    EXPECT_EQ(probe.wait_exit(), 0);
    const std::string& out = probe.output();
    // Yellow (14) on blue (1), the screen cleared, the frame from (1, 1).
    EXPECT_NE(out.find("\x1b[0;93;44m\x1b[H\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("\x1b[1;1H\u2554\x1b[1;10H\u2557"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
    EXPECT_NE(out.find("key 120"), std::string::npos);
}

}  // namespace
