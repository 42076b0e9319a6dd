// The text console: the 80 x 25 cell buffer and its drawing on the
// terminal with colours, cursor moves and scrolling.
#include "platform/conio/conio.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/conio/cp437.hpp"
#include "platform/conio/terminal.hpp"

namespace conio {

// Keeps the text screen in a cell buffer and makes the terminal follow it. A public call gets the
// one shared state from con(), changes cells, cursor or attribute there and gathers the bytes to
// send in an Out. put_one handles a single character and paint a single cell; place_cursor then
// brings the terminal's cursor back to the console's, and flush sends everything in one go. The
// term_ fields record what the terminal shows, so that sgr and move_term send a sequence just when
// something differs.
int _wscroll = 1;

namespace {

constexpr unsigned char kNormalAttr = 7;

struct Console {
    Cell cells[kRows][kColumns];
    int x = 1, y = 1;
    unsigned char attr = kNormalAttr;
    int cursor = NORMALCURSOR;
    // What the terminal shows now: its cursor position (0 = unknown) and
    // its attribute (-1 = unknown).
    int term_x = 0, term_y = 0;
    int term_attr = -1;
    bool tty = false;
    unsigned generation = 0;  // terminal::generation() when the above was true

    Console() {
        for (auto& row : cells)
            for (auto& c : row) c = {' ', kNormalAttr};
        tty = terminal::output_is_tty();
    }
};

// Everything reaches the console through here, so a resumed terminal is noticed before its
// remembered position or colour is relied on. Cells, cursor and attribute survive a resume; the
// terminal's side is forgotten.
Console& con() {
    static Console c;
    if (c.generation != terminal::generation()) {
        // Another program used the terminal meanwhile.
        c.generation = terminal::generation();
        c.tty = terminal::output_is_tty();
        c.term_x = c.term_y = 0;
        c.term_attr = -1;
    }
    return c;
}

// Output collected for the terminal during one operation, sent at its end.
struct Out {
    std::string bytes;
    void add(const char* s) { bytes += s; }
    void flush() {
        if (!bytes.empty()) terminal::write_out(bytes.data(), bytes.size());
        bytes.clear();
    }
};

// The leading 0 in the sequence resets first, so a blink from the attribute before does not stay
// on. Attribute 0x1E has foreground 14 and background 1, which gives 90 + 3 and 40 + 4:
// "0;93;44m".
void sgr(Console& c, Out& out, unsigned char attr) {
    if (c.term_attr == attr) return;
    // PC colour order (blue, green, cyan, red, ...) to ANSI (red, green, ...).
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    char buf[40];
    std::snprintf(buf, sizeof buf, "\x1b[0;%d;%d%s", fg >= 8 ? 90 + kAnsi[fg - 8] : 30 + kAnsi[fg],
                  40 + kAnsi[bg], (attr & 0x80) ? ";5m" : "m");
    out.add(buf);
    c.term_attr = attr;
    // Lets the exit put the default colours back.
    terminal::note_screen_changed();
}

// Coordinates start at 1, so a recorded 0 matches no real position and forces the move. The
// sequence takes the row before the column.
void move_term(Console& c, Out& out, int x, int y) {
    if (c.term_x == x && c.term_y == y) return;
    char buf[24];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", y, x);
    out.add(buf);
    c.term_x = x;
    c.term_y = y;
}

// Four bytes of UTF-8 at most, plus the terminating zero that add needs.
void glyph(Out& out, unsigned char ch) {
    char buf[5];
    std::size_t n = cp437::utf8_encode(cp437::to_unicode(ch), buf);
    buf[n] = 0;
    out.add(buf);
}

// Draws one cell on the terminal.
void paint(Console& c, Out& out, int x, int y) {
    const Cell& cell = c.cells[y - 1][x - 1];
    move_term(c, out, x, y);
    sgr(c, out, cell.attr);
    glyph(out, cell.ch);
    // After the last column the terminal holds a pending wrap: position
    // explicitly before the next write.
    c.term_x = x < kColumns ? x + 1 : 0;
}

// Going along the rows lets the terminal's own cursor advance do the positioning: each row needs
// one move at most, at its start.
void repaint_all(Console& c, Out& out) {
    for (int y = 1; y <= kRows; ++y)
        for (int x = 1; x <= kColumns; ++x) paint(c, out, x, y);
}

void place_cursor(Console& c, Out& out) {
    if (c.tty) move_term(c, out, c.x, c.y);
}

// The source and target rows overlap, hence memmove. The new bottom row takes the current
// attribute, and the terminal is redrawn cell by cell, without a line feed that would scroll
// whatever lies below row 25.
void scroll_up(Console& c, Out& out) {
    std::memmove(&c.cells[0], &c.cells[1], sizeof(c.cells[0]) * (kRows - 1));
    for (auto& cell : c.cells[kRows - 1]) cell = {' ', c.attr};
    if (c.tty) repaint_all(c, out);
}

// The column is left alone; put_one sets it to 1 itself when a line wraps.
void next_row(Console& c, Out& out) {
    if (c.y < kRows) {
        ++c.y;
    } else if (_wscroll) {
        scroll_up(c, out);
    }
}

// Control codes change just c.x and c.y here; the terminal's cursor follows when the caller ends
// with place_cursor. A glyph is stored before it is drawn, since paint reads the cell.
void put_one(Console& c, Out& out, unsigned char ch) {
    switch (ch) {
        case '\a':
            if (c.tty) out.add("\a");
            return;
        case '\b':
            if (c.x > 1) --c.x;
            return;
        case '\r':
            c.x = 1;
            return;
        case '\n':
            if (!c.tty) out.add("\n");
            next_row(c, out);
            return;
        default:
            break;
    }
    c.cells[c.y - 1][c.x - 1] = {ch, c.attr};
    if (c.tty)
        paint(c, out, c.x, c.y);
    else
        glyph(out, ch);
    // With _wscroll on, a character written at (80, 25) scrolls up to row 24 and the cursor goes
    // to (1, 25). With it off the character stays and the cursor goes to (1, 25) as well. In a
    // pipe or file this wrap adds no line end.
    if (++c.x > kColumns) {
        c.x = 1;
        next_row(c, out);
    }
}

bool on_screen(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= kColumns && bottom <= kRows && left <= right &&
           top <= bottom;
}

}  // namespace

void clrscr() {
    Console& c = con();
    for (auto& row : c.cells)
        for (auto& cell : row) cell = {' ', c.attr};
    c.x = c.y = 1;
    if (!c.tty) return;
    Out out;
    // The colour goes out before the erase because many terminals fill erased cells with the
    // current background.
    sgr(c, out, c.attr);
    out.add("\x1b[H\x1b[2J");
    c.term_x = c.term_y = 1;
    out.flush();
}

void gotoxy(int x, int y) {
    Console& c = con();
    if (x < 1 || x > kColumns || y < 1 || y > kRows) return;
    c.x = x;
    c.y = y;
    Out out;
    place_cursor(c, out);
    out.flush();
}

int wherex() {
    return con().x;
}
int wherey() {
    return con().y;
}

int putch(int ch) {
    Console& c = con();
    Out out;
    put_one(c, out, static_cast<unsigned char>(ch));
    place_cursor(c, out);
    out.flush();
    return ch & 0xFF;
}

// Returns the code of the last character, or 0 for a null or empty text. The cursor is placed and
// the bytes are sent once, after the whole text.
int cputs(const char* text) {
    if (!text) return 0;
    Console& c = con();
    Out out;
    int last = 0;
    for (const char* p = text; *p; ++p) {
        last = static_cast<unsigned char>(*p);
        put_one(c, out, static_cast<unsigned char>(*p));
    }
    place_cursor(c, out);
    out.flush();
    return last;
}

int cprintf(const char* format, ...) {
    char buf[4096];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (n < 0) return 0;
    cputs(buf);
    // vsnprintf reports the full length even when it cuts: a result of 5000 characters is written,
    // and returned, as 4095.
    return n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1;
}

void textattr(int attribute) {
    con().attr = static_cast<unsigned char>(attribute);
}

void textcolor(int color) {
    Console& c = con();
    // Keeps the background and takes foreground and blink from color: 0x1F with color 0x8C becomes
    // 0x9C. A color without the 0x80 bit turns blink off.
    c.attr = static_cast<unsigned char>((c.attr & 0x70) | (color & 0x8F));
}

void textbackground(int color) {
    Console& c = con();
    // Keeps foreground and blink; 0x9C with color 4 becomes 0xCC. Just the low three bits count,
    // so 12 gives the same as 4.
    c.attr = static_cast<unsigned char>((c.attr & 0x8F) | ((color & 0x07) << 4));
}

void gettextinfo(text_info* info) {
    if (!info) return;
    const Console& c = con();
    info->winleft = 1;
    info->wintop = 1;
    info->winright = kColumns;
    info->winbottom = kRows;
    info->attribute = c.attr;
    info->normattr = kNormalAttr;
    info->currmode = C80;
    info->screenheight = kRows;
    info->screenwidth = kColumns;
    info->curx = static_cast<unsigned char>(c.x);
    info->cury = static_cast<unsigned char>(c.y);
}

int gettext(int left, int top, int right, int bottom, void* dest) {
    if (!dest || !on_screen(left, top, right, bottom)) return 0;
    const Console& c = con();
    // The caller provides 2 bytes per cell: 4000 for the full screen.
    auto* out = static_cast<unsigned char*>(dest);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            *out++ = c.cells[y - 1][x - 1].ch;
            *out++ = c.cells[y - 1][x - 1].attr;
        }
    return 1;
}

int puttext(int left, int top, int right, int bottom, const void* source) {
    if (!source || !on_screen(left, top, right, bottom)) return 0;
    Console& c = con();
    Out out;
    const auto* in = static_cast<const unsigned char*>(source);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // Codes go straight into the cells, so a 10 here is a glyph and not a line feed. The
            // console's cursor and current attribute do not change.
            c.cells[y - 1][x - 1] = {in[0], in[1]};
            in += 2;
            if (c.tty) paint(c, out, x, y);
        }
    place_cursor(c, out);
    out.flush();
    return 1;
}

void _setcursortype(int type) {
    Console& c = con();
    // An unknown type is taken as NORMALCURSOR, so cursor_type() reports one of the three known
    // shapes.
    if (type != NOCURSOR && type != SOLIDCURSOR) type = NORMALCURSOR;
    c.cursor = type;
    if (!c.tty) return;
    terminal::note_screen_changed();
    // Hidden; or visible as a steady block or a blinking underline.
    const char* seq = type == NOCURSOR      ? "\x1b[?25l"
                      : type == SOLIDCURSOR ? "\x1b[?25h\x1b[2 q"
                                            : "\x1b[?25h\x1b[3 q";
    terminal::write_out(seq, std::strlen(seq));
}

Cell cell(int x, int y) {
    if (x < 1 || x > kColumns || y < 1 || y > kRows) return {' ', kNormalAttr};
    return con().cells[y - 1][x - 1];
}

int cursor_type() {
    return con().cursor;
}

}  // namespace conio
