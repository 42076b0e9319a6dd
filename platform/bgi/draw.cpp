// Drawing on the indexed screen. Every operation clips to the screen, and
// every loop is bounded by the screen's size, whatever the coordinates.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bgi/bgi.hpp"
#include "platform/bgi/font.hpp"
#include "platform/bgi/screen.hpp"

namespace bgi {
namespace {

using detail::screen;

// Our own 8 x 8 patterns for the hatched fill styles (row by row, high bit left).
constexpr std::uint8_t kPatterns[12][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                          // EMPTY_FILL
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SOLID_FILL
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LINE_FILL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LTSLASH_FILL
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // SLASH_FILL
    {0x81, 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03},  // BKSLASH_FILL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // LTBKSLASH_FILL
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HATCH_FILL
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHATCH_FILL
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // INTERLEAVE_FILL
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CLOSE_DOT_FILL
};

bool inside(long long x, long long y) {
    const auto& s = screen();
    return s.on && x >= 0 && y >= 0 && x < s.width && y < s.height;
}

std::uint8_t& at(int x, int y) {
    auto& s = screen();
    return s.pixels[static_cast<std::size_t>(y) * s.width + x];
}

// A pixel of a line or a rectangle: the current colour in the write mode.
void plot_line_pixel(long long x, long long y) {
    if (!inside(x, y)) return;
    auto& s = screen();
    auto& p = at(static_cast<int>(x), static_cast<int>(y));
    auto c = static_cast<std::uint8_t>(s.color);
    p = s.write_mode == XOR_PUT ? static_cast<std::uint8_t>(p ^ c) : c;
}

// Rounds a / b down; a may exceed 64 bits for lines between far points.
long long floor_div(__int128 a, long long b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<long long>(q);
}

// The line from (x1, y1) to (x2, y2), both ends included, every pixel once.
// Pixel i along the major axis has its minor coordinate rounded from the
// exact line; only the steps that fall on the screen are visited.
void draw_line(long long x1, long long y1, long long x2, long long y2) {
    if (!screen().on) return;
    long long dx = x2 - x1, dy = y2 - y1;
    bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    long long n = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    if (n == 0) {
        plot_line_pixel(x1, y1);
        return;
    }
    long long major0 = x_major ? x1 : y1;
    long long dmajor = x_major ? dx : dy;
    long long minor0 = x_major ? y1 : x1;
    long long dminor = x_major ? dy : dx;
    long long step = dmajor < 0 ? -1 : 1;
    long long limit = (x_major ? screen().width : screen().height) - 1;
    // Steps i with major0 + step * i inside 0 .. limit.
    long long lo, hi;
    if (step > 0) {
        lo = std::max(0LL, -major0);
        hi = std::min(n, limit - major0);
    } else {
        lo = std::max(0LL, major0 - limit);
        hi = std::min(n, major0);
    }
    for (long long i = lo; i <= hi; ++i) {
        long long major = major0 + step * i;
        long long minor = minor0 + floor_div(__int128{2} * i * dminor + n, 2 * n);
        if (x_major)
            plot_line_pixel(major, minor);
        else
            plot_line_pixel(minor, major);
    }
}

void fill_pixel(int x, int y) {
    auto& s = screen();
    int pattern = s.fill_pattern >= 0 && s.fill_pattern < 12 ? s.fill_pattern : SOLID_FILL;
    bool bit = (kPatterns[pattern][y & 7] >> (7 - (x & 7))) & 1;
    at(x, y) = static_cast<std::uint8_t>(bit ? s.fill_color : s.bkcolor);
}

}  // namespace

void cleardevice() {
    auto& s = screen();
    if (!s.on) return;
    std::fill(s.pixels.begin(), s.pixels.end(), static_cast<std::uint8_t>(s.bkcolor));
    s.cp_x = s.cp_y = 0;
}

int getmaxx() {
    return screen().on ? screen().width - 1 : 0;
}
int getmaxy() {
    return screen().on ? screen().height - 1 : 0;
}
int getmaxcolor() {
    return 255;
}
void setcolor(int color) {
    screen().color = color & 0xFF;
}
int getcolor() {
    return screen().color;
}
void setbkcolor(int color) {
    screen().bkcolor = color & 0xFF;
}
int getbkcolor() {
    return screen().bkcolor;
}

void setfillstyle(int pattern, int color) {
    auto& s = screen();
    s.fill_pattern = pattern >= EMPTY_FILL && pattern < USER_FILL ? pattern : SOLID_FILL;
    s.fill_color = color & 0xFF;
}

void floodfill(int x, int y, int border) {
    auto& s = screen();
    if (!inside(x, y)) return;
    auto b = static_cast<std::uint8_t>(border & 0xFF);
    if (at(x, y) == b) return;
    // Scan-line fill of the 4-connected region of non-border pixels; the
    // visited map keeps it finite when the fill colour is also inside.
    std::vector<std::uint8_t> seen(s.pixels.size(), 0);
    auto open = [&](int px, int py) {
        auto i = static_cast<std::size_t>(py) * s.width + px;
        return !seen[i] && s.pixels[i] != b;
    };
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        if (!open(sx, sy)) continue;
        int left = sx, right = sx;
        while (left > 0 && open(left - 1, sy)) --left;
        while (right < s.width - 1 && open(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px)
            seen[static_cast<std::size_t>(sy) * s.width + px] = 1;
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= s.height) continue;
            bool run = false;
            for (int px = left; px <= right; ++px) {
                bool o = open(px, ny);
                if (o && !run) stack.emplace_back(px, ny);
                run = o;
            }
        }
    }
    for (int py = 0; py < s.height; ++py)
        for (int px = 0; px < s.width; ++px)
            if (seen[static_cast<std::size_t>(py) * s.width + px]) fill_pixel(px, py);
}

void rectangle(int left, int top, int right, int bottom) {
    auto& s = screen();
    if (!s.on) return;
    long long l = std::min(left, right), r = std::max(left, right);
    long long t = std::min(top, bottom), b = std::max(top, bottom);
    // Each outline pixel once, so that exclusive-or drawing is undone by
    // drawing the same rectangle again.
    long long xl = std::max(l, 0LL), xr = std::min(r, static_cast<long long>(s.width - 1));
    for (long long x = xl; x <= xr; ++x) {
        plot_line_pixel(x, t);
        if (b != t) plot_line_pixel(x, b);
    }
    long long yt = std::max(t + 1, 0LL), yb = std::min(b - 1, static_cast<long long>(s.height - 1));
    for (long long y = yt; y <= yb; ++y) {
        plot_line_pixel(l, y);
        if (r != l) plot_line_pixel(r, y);
    }
}

void line(int x1, int y1, int x2, int y2) {
    draw_line(x1, y1, x2, y2);
}

void moveto(int x, int y) {
    screen().cp_x = x;
    screen().cp_y = y;
}

void lineto(int x, int y) {
    auto& s = screen();
    draw_line(s.cp_x, s.cp_y, x, y);
    s.cp_x = x;
    s.cp_y = y;
}

int getx() {
    return screen().cp_x;
}
int gety() {
    return screen().cp_y;
}
void setwritemode(int mode) {
    screen().write_mode = mode == XOR_PUT ? XOR_PUT : COPY_PUT;
}

void putpixel(int x, int y, int color) {
    if (inside(x, y)) at(x, y) = static_cast<std::uint8_t>(color & 0xFF);
}

unsigned getpixel(int x, int y) {
    return inside(x, y) ? at(x, y) : 0u;
}

void outtextxy(int x, int y, const char* text) {
    auto& s = screen();
    if (!s.on || text == nullptr) return;
    auto c = static_cast<std::uint8_t>(s.color);
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; ++i) {
        long long gx = x + 8LL * static_cast<long long>(i);
        if (gx >= s.width) break;
        if (gx + 8 <= 0) continue;
        const auto& glyph = font8x8[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if ((glyph[row] >> (7 - col)) & 1) {
                    long long px = gx + col, py = static_cast<long long>(y) + row;
                    if (inside(px, py)) at(static_cast<int>(px), static_cast<int>(py)) = c;
                }
    }
}

int textwidth(const char* text) {
    return text == nullptr ? 0
                           : static_cast<int>(std::min<std::size_t>(std::strlen(text), 4000)) * 8;
}
int textheight(const char*) {
    return 8;
}

}  // namespace bgi
