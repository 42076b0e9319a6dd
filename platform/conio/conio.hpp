// The text console of DOS programs (conio) on the terminal.
//
// An 80 x 25 cell buffer (character and attribute per cell) mirrors the text
// screen; gettext/puttext and the tests read it. Coordinates are 1-based
// (column, row); the window is the whole screen. Characters are PC character
// codes (code page 437).
//
// When standard output is a terminal, every change is drawn there at once
// with escape sequences: rows and columns of the terminal's top-left 80 x 25
// area, UTF-8 characters, 16 foreground colours, 8 background colours and
// blink. When it is a pipe or a file, only the text goes out: characters as
// UTF-8, '\n' as a line end, no positions, colours or cursor changes (CR, bell
// and backspace move the console's cursor but write nothing), so that tests
// and logs can read program messages.
//
// cputs and cprintf handle '\a' (bell), '\b' (one column back), '\r' (to
// column 1) and '\n' (one row down, same column) and draw every other code as
// its glyph. Passing the last column moves to the next row; passing the last
// row scrolls the screen up when the scroll switch _wscroll is non-zero and
// otherwise stays on the last row, so writing the bottom-right cell with
// _wscroll 0 never scrolls.
#pragma once

namespace conio {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The text window and console state, as gettextinfo reports it.
struct text_info {
    unsigned char winleft, wintop, winright, winbottom;
    unsigned char attribute, normattr;
    unsigned char currmode;
    unsigned char screenheight, screenwidth;
    unsigned char curx, cury;
};

// Text mode number reported in currmode: 80 x 25 colour.
constexpr unsigned char C80 = 3;

// Cursor shapes for _setcursortype.
enum CursorType : int { NOCURSOR = 0, SOLIDCURSOR = 1, NORMALCURSOR = 2 };

// Non-zero (the start value): writing past the last row scrolls the screen.
extern int _wscroll;

void clrscr();
void gotoxy(int x, int y);  // ignored when outside the screen
int wherex();
int wherey();
int putch(int ch);
int cputs(const char* text);
// Formats into a bounded buffer (4096 bytes; longer results are cut) and
// writes it as cputs does. Returns the number of characters written.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void textattr(int attribute);
void textcolor(int color);
void textbackground(int color);
void gettextinfo(text_info* info);
// Copies the cells of a rectangle (inclusive corners) to dest, two bytes a
// cell (character, attribute), row by row; puttext writes them back.
// Both return 1, or 0 (and do nothing) when the rectangle is not on screen.
int gettext(int left, int top, int right, int bottom, void* dest);
int puttext(int left, int top, int right, int bottom, const void* source);
void _setcursortype(int type);

// ---- For tests and diagnostics -------------------------------------------

struct Cell {
    unsigned char ch;
    unsigned char attr;
};
// The cell at (x, y); a blank with attribute 7 outside the screen.
Cell cell(int x, int y);
// The current cursor shape (a CursorType).
int cursor_type();

}  // namespace conio
