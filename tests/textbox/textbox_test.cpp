// Lines, frames and the message box on the console's cell buffer.
#include "toolkit/textbox.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/conio/conio.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "tests/support/support.hpp"

namespace {

using conio::cell;
using Screen = std::array<conio::Cell, conio::kColumns * conio::kRows>;

// Copies the console's cells, so a later redraw can't change a saved screen. Console columns and
// rows count from 1 while the array counts from 0, row by row: column 3 of row 2 goes to index 82
// on 80 columns.
Screen screen() {
    Screen s;
    for (int y = 1; y <= conio::kRows; ++y)
        for (int x = 1; x <= conio::kColumns; ++x)
            s[(y - 1) * conio::kColumns + x - 1] = cell(x, y);
    return s;
}

bool same(const Screen& a, const Screen& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
    return true;
}

std::string row_text(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(cell(x + i, y).ch);
    return s;
}

// The screen as the message box left it while it waited for its key.
Screen g_during;
// Runs from the wait hook, the moment when the box is still on the screen. A later wait overwrites
// the copy, so g_during must be read before the next box opens.
void capture() {
    g_during = screen();
}

void no_window_events(int) {}

// Keys come from a stand-in window; the console's plain output goes away.
class TextBox : public testing::Test {
  protected:
    void SetUp() override {
        keyboard::set_window_source(no_window_events);
        keyboard::set_wait_hook(capture);
        // Starts from a nonzero switch, so that a drawing call which turns scrolling off and
        // forgets to restore it can be noticed.
        conio::_wscroll = 1;
        // Set before clrscr, which fills the screen with the current attribute.
        conio::textattr(7);
        conio::clrscr();
    }
    void TearDown() override {
        // The hook and the window source belong to the keyboard module, not to the fixture, and
        // would otherwise still be in place for the next test in this program.
        keyboard::set_wait_hook(nullptr);
        keyboard::set_window_source(nullptr);
    }
    // Every cell different from its neighbours, in characters and colours.
    static void fill_pattern() {
        unsigned char cells[conio::kColumns * conio::kRows * 2];
        // Each cell is a character byte followed by an attribute byte. The cell below lies 80
        // further on, and as 80 is a multiple of neither 26 nor 251, both bytes differ there too:
        // the letter moves on by two.
        for (int i = 0; i < conio::kColumns * conio::kRows; ++i) {
            cells[2 * i] = static_cast<unsigned char>('A' + i % 26);
            cells[2 * i + 1] = static_cast<unsigned char>(i % 251);
        }
        conio::puttext(1, 1, conio::kColumns, conio::kRows, cells);
    }

  private:
    test::QuietStdout quiet_;  // the console's plain text would fill the test log
};

TEST_F(TextBox, DrawLineKinds) {
    struct Case {
        int ltype;
        unsigned char across, down;
    };
    // Kinds 3 and -1 have no characters of their own and must come out as the single line of kind
    // 0.
    for (Case c : {Case{0, 0xC4, 0xB3}, Case{1, 0xCD, 0xBA}, Case{2, 0xDB, 0xDB},
                   Case{3, 0xC4, 0xB3}, Case{-1, 0xC4, 0xB3}}) {
        SCOPED_TRACE(c.ltype);
        conio::clrscr();
        DrawLine(5, 2, 3, c.ltype, 0);
        // The text starts one column before the line and ends one after it, so a line that is too
        // long or shifted fails as well.
        EXPECT_EQ(row_text(4, 2, 5), std::string(" ") + std::string(3, char(c.across)) + " ");
        // The last argument picks the direction: 0 runs across, and 7 stands for a nonzero value
        // other than 1, which must run down.
        DrawLine(20, 4, 2, c.ltype, 7);
        EXPECT_EQ(cell(20, 4).ch, c.down);
        EXPECT_EQ(cell(20, 5).ch, c.down);
        EXPECT_EQ(cell(20, 6).ch, ' ');
    }
}

TEST_F(TextBox, DrawLineOfNothingAndOfTooMuch) {
    DrawLine(5, 5, 0, 0, 0);
    DrawLine(6, 5, 0, 0, 1);
    DrawLine(7, 5, -3, 0, 0);
    EXPECT_EQ(row_text(5, 5, 3), "   ");
    // The line's buffer holds 159 characters: a longer line is cut there.
    DrawLine(1, 10, 500, 0, 0);
    // The 159 characters fill the 80 columns of row 10 and 79 of row 11, so column 80 of row 11 is
    // the first cell left blank.
    EXPECT_EQ(cell(80, 10).ch, 0xC4);
    EXPECT_EQ(cell(79, 11).ch, 0xC4);
    EXPECT_EQ(cell(80, 11).ch, ' ');
}

TEST_F(TextBox, DrawBorderKinds) {
    struct Case {
        int ltype;
        unsigned char across, down;
        const char* corners;  // top-left, top-right, bottom-left, bottom-right
    };
    // Kinds 8 and 9 mix single and double lines, so their corners differ from those of 0 and 1.
    // The other numbers, on both sides of the valid ones, fall back to kind 0.
    const Case cases[] = {
        {0, 0xC4, 0xB3, "\xDA\xBF\xC0\xD9"},  {1, 0xCD, 0xBA, "\xC9\xBB\xC8\xBC"},
        {8, 0xCD, 0xB3, "\xD5\xB8\xD4\xBE"},  {9, 0xC4, 0xBA, "\xD6\xB7\xD3\xBD"},
        {2, 0xC4, 0xB3, "\xDA\xBF\xC0\xD9"},  {7, 0xC4, 0xB3, "\xDA\xBF\xC0\xD9"},
        {10, 0xC4, 0xB3, "\xDA\xBF\xC0\xD9"}, {-5, 0xC4, 0xB3, "\xDA\xBF\xC0\xD9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ltype);
        conio::clrscr();
        conio::textattr(0x2A);
        // The arguments are corners, not sizes: columns 3 and 12 leave 8 columns between them, and
        // rows 4 and 8 leave rows 5 to 7.
        DrawBorder(3, 4, 12, 8, c.ltype);
        std::string corners = {char(cell(3, 4).ch), char(cell(12, 4).ch), char(cell(3, 8).ch),
                               char(cell(12, 8).ch)};
        EXPECT_EQ(corners, c.corners);
        EXPECT_EQ(row_text(4, 4, 8), std::string(8, char(c.across)));
        EXPECT_EQ(row_text(4, 8, 8), std::string(8, char(c.across)));
        for (int y = 5; y <= 7; ++y) {
            EXPECT_EQ(cell(3, y).ch, c.down);
            EXPECT_EQ(cell(12, y).ch, c.down);
            EXPECT_EQ(row_text(4, y, 8), std::string(8, ' '));
        }
        EXPECT_EQ(cell(12, 8).attr, 0x2A);
    }
}

TEST_F(TextBox, AFrameAroundTheWholeScreenDoesNotScroll) {
    // Writing the last cell of the screen would normally scroll it up by a row, and the top
    // corners checked below would then be lost.
    DrawBorder(1, 1, 80, 25, 1);
    EXPECT_EQ(cell(1, 1).ch, 0xC9);
    EXPECT_EQ(cell(80, 1).ch, 0xBB);
    EXPECT_EQ(cell(1, 25).ch, 0xC8);
    EXPECT_EQ(cell(80, 25).ch, 0xBC);
    EXPECT_EQ(cell(40, 25).ch, 0xCD);
    EXPECT_EQ(conio::_wscroll, 1);  // the switch is back as it was
}

// A cell and a piece of a row of a saved screen.
conio::Cell at(const Screen& s, int x, int y) {
    return s[(y - 1) * conio::kColumns + x - 1];
}
std::string text(const Screen& s, int x, int y, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>(at(s, x + i, y).ch);
    return out;
}

// The four numbers are the box's expected edges, borders included. The shown texts are what should
// remain of title and message after cutting.
struct BoxCase {
    std::string title, message;
    int left, top, right, bottom;
    std::string shown_title, shown_message;
};

TEST_F(TextBox, MessageBoxDrawsWaitsAndRestores) {
    const std::string m74(74, 'm'), m80(80, 'n'), t76(76, 't');
    const BoxCase cases[] = {
        {"", "", 33, 10, 46, 14, "", ""},
        {"Note", "Hello", 33, 10, 46, 14, "Note", "Hello"},
        {"Error", m74, 1, 10, 78, 14, "Error", m74},
        // Cut to 76 characters; the box, 80 columns wide, starts in column 1.
        {"", m80, 1, 10, 80, 14, "", std::string(76, 'n')},
        {t76, "x", 1, 10, 80, 14, t76, "x"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.title + "/" + c.message);
        fill_pattern();
        Screen before = screen();
        // The key has to be queued before the call, because MessageBox waits for one and the
        // window source delivers nothing.
        keyboard::push_window_key('k', 0);
        EXPECT_EQ(MessageBox(c.title.c_str(), c.message.c_str(), 0, 0x1F, 0x4E), 0);

        // After: every cell as before, the key gone, the attribute Text.
        EXPECT_TRUE(same(screen(), before));
        EXPECT_EQ(keyboard::kbhit(), 0);
        conio::text_info info;
        conio::gettextinfo(&info);
        EXPECT_EQ(info.attribute, 0x1F);

        // While it waited: the double frame in Border, the title in its top
        // line, the message in the first inside row, the rest blank in Text.
        const Screen& d = g_during;
        EXPECT_EQ(at(d, c.left, c.top).ch, 0xC9);
        EXPECT_EQ(at(d, c.right, c.top).ch, 0xBB);
        EXPECT_EQ(at(d, c.left, c.bottom).ch, 0xC8);
        EXPECT_EQ(at(d, c.right, c.bottom).ch, 0xBC);
        EXPECT_EQ(at(d, c.left, c.top + 2).ch, 0xBA);
        EXPECT_EQ(at(d, c.right, c.top + 2).ch, 0xBA);
        EXPECT_EQ(at(d, c.left, c.top).attr, 0x4E);
        int tlen = static_cast<int>(c.shown_title.size());
        // The title is centred together with a blank on each side. For "Note" in columns 33 to 46
        // this gives 33 + (13 - 4) / 2 = 37, so the N itself stands in column 38.
        int title_at = c.left + (c.right - c.left - tlen) / 2;
        EXPECT_EQ(text(d, title_at, c.top, tlen + 2), " " + c.shown_title + " ");
        EXPECT_EQ(at(d, title_at, c.top).attr, 0x4E);
        int mlen = static_cast<int>(c.shown_message.size());
        EXPECT_EQ(text(d, c.left + 2, c.top + 1, mlen), c.shown_message);
        EXPECT_EQ(at(d, c.left + 1, c.top + 1).attr, 0x1F);
        // Columns between the side borders: 12 for a box from 33 to 46.
        int inside = c.right - c.left - 1;
        for (int y = c.top + 2; y < c.bottom; ++y) {
            EXPECT_EQ(text(d, c.left + 1, y, inside), std::string(inside, ' '));
            EXPECT_EQ(at(d, c.left + 1, y).attr, 0x1F);
        }
        // Around the box nothing changed.
        EXPECT_EQ(text(d, 1, c.top - 1, 80), text(before, 1, c.top - 1, 80));
        EXPECT_EQ(text(d, 1, c.bottom + 1, 80), text(before, 1, c.bottom + 1, 80));
        // A box that ends in column 80 has no neighbour on its right; at() would return the first
        // cell of the next row instead.
        if (c.right < 80) {
            EXPECT_EQ(at(d, c.right + 1, c.top).ch, at(before, c.right + 1, c.top).ch);
        }
    }
}

TEST_F(TextBox, MessageBoxWithNoTextShowsTwoBlanksInItsTopLine) {
    fill_pattern();
    keyboard::push_window_key(27, 0);
    MessageBox("", "", 0, 0x07, 0x70);
    // An empty title still brings its two blanks: 33 + 13 / 2 puts them in columns 39 and 40, with
    // five line characters on either side.
    EXPECT_EQ(text(g_during, 33, 10, 14), "\xC9\xCD\xCD\xCD\xCD\xCD  \xCD\xCD\xCD\xCD\xCD\xBB");
}

}  // namespace
