// The Borland Graphics Interface on Linux: an 8-bit indexed screen with a
// 256-entry DAC of 6-bit components, drawn with the BGI operations DOS
// programs used. Colours 0 to 15 start as the standard EGA/VGA colours.
//
// Drivers are built in. installuserdriver registers any name and returns its
// driver number; initgraph accepts the name "SVGA256" (any case, ".BGI" may
// follow) with modes 0 = 320 x 200, 1 = 640 x 400, 2 = 640 x 480,
// 3 = 800 x 600, 4 = 1024 x 768. Another name or mode leaves graphics off and
// graphresult reports grFileNotFound or grInvalidMode, with a message of our
// own (naming the driver or mode) from grapherrormsg.
//
// Backends, chosen by BRELK_VIDEO when initgraph runs:
//   window (default)  an SDL2 window showing the screen scaled by a whole
//                     factor (BRELK_SCALE, default the largest that fits the
//                     desktop), resizable, redrawn whenever the program waits
//                     for a key; its keys and mouse go to the keyboard and
//                     mouse layers; closing it ends the program through
//                     platform::clean_exit(0). The programs of the suite
//                     that this program starts draw into the same window
//                     (see sharing.hpp): a program started so opens no
//                     window (and loads no SDL) of its own.
//   headless          the same screen in memory, no window.
// BRELK_SCREENSHOTS=dir writes the screen as an indexed PNG each time the
// program waits for a key while graphics are on, numbered in one sequence
// across processes ("0001-brelk.png", "0002-texlook.png").
//
// All drawing clips to the screen: nothing is written outside the
// framebuffer whatever the coordinates. Drawing while graphics are off does
// nothing, and reading gives 0.
#pragma once

#include <cstdint>
#include <string>

namespace bgi {

// Result codes of graphresult.
enum GraphErrors : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grNoScanMem = -6,
    grNoFloodMem = -7,
    grFontNotFound = -8,
    grNoFontMem = -9,
    grInvalidMode = -10,
    grError = -11,
    grIOerror = -12,
    grInvalidFont = -13,
    grInvalidFontNum = -14,
    grInvalidVersion = -18,
};

enum Colors : int {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE,
};

// Fill patterns of setfillstyle. EMPTY_FILL fills with colour 0, SOLID_FILL
// with the fill colour; the hatched ones set the fill colour where their
// 8 x 8 pattern has a bit and colour 0 elsewhere.
enum FillPatterns : int {
    EMPTY_FILL,
    SOLID_FILL,
    LINE_FILL,
    LTSLASH_FILL,
    SLASH_FILL,
    BKSLASH_FILL,
    LTBKSLASH_FILL,
    HATCH_FILL,
    XHATCH_FILL,
    INTERLEAVE_FILL,
    WIDE_DOT_FILL,
    CLOSE_DOT_FILL,
    USER_FILL,
};

// Write modes of setwritemode (lines and rectangles).
enum WriteModes : int { COPY_PUT = 0, XOR_PUT = 1 };

// Driver number that asks initgraph to choose: SVGA256, mode 2.
constexpr int DETECT = 0;

// ---- Setting up ---------------------------------------------------------------

// Registers a driver by name (detect is ignored; pass nullptr) and returns
// its driver number, or grError when the name is empty or the table is full.
int installuserdriver(const char* name, int (*detect)() = nullptr);
// Starts graphics with the driver and mode. On failure graphresult reports
// why and *graphdriver is set to the error code, as the BGI does.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
// The result of the last operation that can fail; reading it resets it to grOk.
int graphresult();
// A text for a result code.
const char* grapherrormsg(int errorcode);
// Ends graphics: the terminal is the text screen again. The window stays
// open for the next initgraph and closes when the program ends.
void closegraph();
// Leaves graphics mode for the text screen, as closegraph does.
void restorecrtmode();
// Asks that, once graphics open a window, the text screen be shown there
// too: standard input, output and error become a terminal drawn in the
// window (the programs started meanwhile run on it), unless BRELK_TEXT is
// "terminal". Call before the first initgraph.
void text_screen_in_window();

// For a program that fails before its screen would start: shows text (lines
// ended by '\n', long ones wrapped) in graphics of their own, in a window
// unless BRELK_VIDEO says otherwise, until a key or the window's close; then
// ends the program with exit_code through the clean exit. Where graphics do
// not start (no display) it ends at once.
[[noreturn]] void show_message_and_end(const char* text, int exit_code);
// True between a successful initgraph and closegraph or restorecrtmode.
bool graphics_on();

// ---- Drawing ------------------------------------------------------------------

// Fills the screen with colour 0 and moves the current position to (0, 0).
void cleardevice();
int getmaxx();
int getmaxy();
int getmaxcolor();
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
void setfillstyle(int pattern, int color);
// Fills the region around (x, y) bounded by pixels of colour border; a seed
// on a border pixel fills nothing.
void floodfill(int x, int y, int border);
void rectangle(int left, int top, int right, int bottom);
void line(int x1, int y1, int x2, int y2);
void moveto(int x, int y);
void lineto(int x, int y);
int getx();
int gety();
void setwritemode(int mode);
// Points outside the screen are not drawn.
void putpixel(int x, int y, int color);
// Puts a picture stored column by column, each column's bottom row first:
// colours[c * height + i] at (x + c, y - i), as putpixel would.
void putcolumns_up(int x, int y, const std::uint8_t* colours, long columns, long height);
// The colour at (x, y), or 0 outside the screen.
unsigned getpixel(int x, int y);
// Text in the 8 x 8 font (code page 437), left and top aligned at (x, y), in
// the current colour; only the glyphs' set pixels are drawn.
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

// ---- The DAC (int 10h, AX = 1012h and 1017h) ---------------------------------

// Loads count colour registers from first on, from 6-bit red, green, blue
// triples (3 * count bytes). Components keep their low 6 bits, as the DAC
// does; registers past 255 are ignored.
void set_dac_block(int first, int count, const std::uint8_t* rgb);
// Reads count registers from first on into 3 * count bytes.
void get_dac_block(int first, int count, std::uint8_t* rgb);

// ---- For the platform and tests -----------------------------------------------

// The screen's pixels, (getmaxx() + 1) * (getmaxy() + 1) bytes row by row,
// or nullptr while graphics are off.
const std::uint8_t* framebuffer();
// Shows the screen in the window now (nothing in the headless backend).
// Drawing shows by itself: at key waits, delays and commands, and from the
// drawing calls at most 60 times a second.
void present();
// Writes the screen as an indexed PNG; false when graphics are off or the
// file cannot be written.
bool write_png(const std::string& host_path);

}  // namespace bgi
