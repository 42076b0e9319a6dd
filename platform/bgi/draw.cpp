// Drawing on the indexed screen. Every operation clips to the screen, and
// every loop is bounded by the screen's size, whatever the coordinates.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Rounds a / b down; a may exceed 64 bits for lines between far points,
// which alone divide in 128 bits.
long long floor_div(__int128 a, long long b) {
    if (a >= std::numeric_limits<long long>::min() && a <= std::numeric_limits<long long>::max()) {
        const auto small = static_cast<long long>(a);
        long long q = small / b;
        if ((small % b != 0) && ((small < 0) != (b < 0))) --q;
        return q;
    }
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
    if (lo > hi) return;
    // The rounding of step lo by one division; from there the quotient and
    // the remainder move by 2 * dminor a step, at most one whole each.
    // A line that starts on the screen starts at quotient 0, remainder n.
    const long long den = 2 * n;
    long long q = 0, r = n;
    if (lo > 0) {
        const __int128 first = __int128{2} * lo * dminor + n;
        q = floor_div(first, den);
        r = static_cast<long long>(first - __int128{q} * den);
    }
    for (long long i = lo; i <= hi; ++i) {
        long long major = major0 + step * i;
        long long minor = minor0 + q;
        if (x_major)
            plot_line_pixel(major, minor);
        else
            plot_line_pixel(minor, major);
        r += 2 * dminor;
        if (r >= den)
            r -= den, ++q;
        else if (r < 0)
            r += den, --q;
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
    detail::drawn();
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

namespace {

// The visited pixels of a flood fill, one bit each, and the pixels that it
// may still take: those not visited and not of the border colour. Pixels are
// looked at 64 at a time, within one word of bits.
class FillMap {
  public:
    FillMap(const std::vector<std::uint8_t>& pixels, std::uint8_t border)
        : bits_((pixels.size() + 63) / 64, 0), pixels_(pixels.data()), border_(border) {}

    // Bit k: pixel i + k is open, for k < n; i to i + n - 1 lie in one word.
    std::uint64_t open(std::size_t i, int n) const {
        const std::uint64_t unvisited = ~(bits_[i >> 6] >> (i & 63)) & low(n);
        return unvisited ? not_border(pixels_ + i, n) & unvisited : 0;
    }
    bool open(std::size_t i) const { return open(i, 1) != 0; }
    // Marks the pixels first to last (inclusive) visited.
    void visit(std::size_t first, std::size_t last) {
        while (first <= last) {
            std::size_t word = first >> 6;
            std::size_t end = std::min(last, word * 64 + 63);
            bits_[word] |= low(static_cast<int>(end - first + 1)) << (first & 63);
            first = end + 1;
        }
    }
    // How many pixels from i on (at most n) are open, in a row of them.
    int open_run_right(std::size_t i, int n) const {
        int run = 0;
        while (run < n) {
            std::size_t at = i + static_cast<std::size_t>(run);
            int chunk = std::min(64 - static_cast<int>(at & 63), n - run);
            std::uint64_t closed = ~open(at, chunk) & low(chunk);
            if (closed) return run + std::countr_zero(closed);
            run += chunk;
        }
        return run;
    }
    // How many pixels from i down (at most n) are open, in a row of them.
    int open_run_left(std::size_t i, int n) const {
        int run = 0;
        while (run < n) {
            std::size_t at = i - static_cast<std::size_t>(run);
            int chunk = std::min(static_cast<int>(at & 63) + 1, n - run);
            std::size_t first = at + 1 - static_cast<std::size_t>(chunk);
            std::uint64_t closed = ~open(first, chunk) & low(chunk);
            if (closed) return run + (chunk - 1 - (63 - std::countl_zero(closed)));
            run += chunk;
        }
        return run;
    }

  private:
    // Bit k: p[k] is not the border colour, for k < n (n <= 64): sixteen
    // pixels a step with SSE2, else eight at a time on a little-endian host.
    std::uint64_t not_border(const std::uint8_t* p, int n) const {
        std::uint64_t out = 0;
        int k = 0;
#if defined(__SSE2__)
        const __m128i spread = _mm_set1_epi8(static_cast<char>(border_));
        for (; k + 16 <= n; k += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            auto border = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, spread)));
            out |= static_cast<std::uint64_t>(~border & 0xFFFFu) << k;
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL, kHigh = 0x8080808080808080ULL;
            const std::uint64_t spread = 0x0101010101010101ULL * border_;
            for (; k + 8 <= n; k += 8) {
                std::uint64_t w;
                std::memcpy(&w, p + k, 8);
                std::uint64_t x = w ^ spread;  // a zero byte: the border
                std::uint64_t high = (((x & kLow7) + kLow7) | x) & kHigh;  // top bit: not zero
                // The top bit of byte j to bit j.
                out |= (((high >> 7) * 0x0102040810204080ULL) >> 56) << k;
            }
        }
        for (; k < n; ++k) out |= static_cast<std::uint64_t>(p[k] != border_) << k;
        return out;
    }
    static std::uint64_t low(int n) {
        return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    }

    std::vector<std::uint64_t> bits_;
    const std::uint8_t* pixels_;
    std::uint8_t border_;
};

}  // namespace

void floodfill(int x, int y, int border) {
    auto& s = screen();
    if (!inside(x, y)) return;
    auto b = static_cast<std::uint8_t>(border & 0xFF);
    if (at(x, y) == b) return;
    // Scan-line fill of the 4-connected region of non-border pixels, each
    // span filled as it is found. The visited bits keep the region the one
    // of the picture before the fill, and the fill finite, whatever colours
    // the fill lays down: the fill colour may be met inside, and a pattern
    // may lay the border colour. Only visited pixels have been changed, and
    // a pixel's colour counts only while it is not visited.
    const int width = s.width, height = s.height;
    FillMap map(s.pixels, b);
    auto row_of = [width](int py) {
        return static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
    };
    const bool solid = s.fill_pattern == SOLID_FILL || s.fill_pattern < 0 || s.fill_pattern >= 12;
    const auto solid_color = static_cast<std::uint8_t>(s.fill_color);
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        const std::size_t row = row_of(sy);
        if (!map.open(row + static_cast<std::size_t>(sx))) continue;
        int left = sx - (sx > 0 ? map.open_run_left(row + sx - 1, sx) : 0);
        int right = sx + (sx < width - 1 ? map.open_run_right(row + sx + 1, width - 1 - sx) : 0);
        map.visit(row + static_cast<std::size_t>(left), row + static_cast<std::size_t>(right));
        if (solid) {
            std::fill(s.pixels.begin() + static_cast<std::ptrdiff_t>(row + left),
                      s.pixels.begin() + static_cast<std::ptrdiff_t>(row + right + 1), solid_color);
        } else {
            for (int px = left; px <= right; ++px) fill_pixel(px, sy);
        }
        // A seed for each run of open pixels above and below the span.
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height) continue;
            const std::size_t nrow = row_of(ny);
            bool run = false;
            for (int px = left; px <= right;) {
                std::size_t i = nrow + static_cast<std::size_t>(px);
                int chunk = std::min(64 - static_cast<int>(i & 63), right - px + 1);
                std::uint64_t open = map.open(i, chunk);
                std::uint64_t starts = open & ~((open << 1) | (run ? 1u : 0u));
                while (starts) {
                    stack.emplace_back(px + std::countr_zero(starts), ny);
                    starts &= starts - 1;
                }
                run = (open >> (chunk - 1)) & 1;
                px += chunk;
            }
        }
    }
    detail::drawn();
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
    detail::drawn();
}

void line(int x1, int y1, int x2, int y2) {
    draw_line(x1, y1, x2, y2);
    detail::drawn();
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
    detail::drawn();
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
    if (!inside(x, y)) return;
    at(x, y) = static_cast<std::uint8_t>(color & 0xFF);
    detail::drawn();
}

void putcolumns_up(int x, int y, const std::uint8_t* colours, long columns, long height) {
    auto& s = screen();
    if (!s.on || colours == nullptr || columns <= 0 || height <= 0) return;
    // Only the columns c with 0 <= x + c < width and the rows i with
    // 0 <= y - i < height land on the screen.
    const long long c_lo = std::max(0LL, -static_cast<long long>(x));
    const long long c_hi = std::min<long long>(columns - 1, s.width - 1LL - x);
    const long long i_lo = std::max(0LL, static_cast<long long>(y) - (s.height - 1));
    const long long i_hi = std::min<long long>(height - 1, y);
    if (c_lo > c_hi || i_lo > i_hi) return;
    // Row by row through blocks of columns, so that reads and writes both
    // stay within a few cache lines.
    constexpr long long kBlock = 32;
    for (long long c0 = c_lo; c0 <= c_hi; c0 += kBlock) {
        const long long c1 = std::min(c_hi, c0 + kBlock - 1);
        for (long long i = i_lo; i <= i_hi; ++i) {
            std::uint8_t* row = &s.pixels[static_cast<std::size_t>(y - i) * s.width];
            for (long long c = c0; c <= c1; ++c) row[x + c] = colours[c * height + i];
        }
    }
    detail::drawn();
}

unsigned getpixel(int x, int y) {
    return inside(x, y) ? at(x, y) : 0u;
}

namespace {

// Bytes 0xFF where a glyph row (high bit left) sets its pixel, in the
// order of the pixels in memory on a little-endian host.
constexpr std::array<std::uint64_t, 256> kGlyphRowMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (int col = 0; col < 8; ++col)
            if ((bits >> (7 - col)) & 1) masks[bits] |= std::uint64_t{0xFF} << (8 * col);
    return masks;
}();

// The eight pixels from p on, of one glyph row, in colour c.
void put_glyph_row(std::uint8_t* p, std::uint8_t bits, std::uint8_t c) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t mask = kGlyphRowMasks[bits];
        if (mask == 0) return;
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        w = (w & ~mask) | (0x0101010101010101ULL * c & mask);
        std::memcpy(p, &w, 8);
    } else {
        for (int col = 0; col < 8; ++col)
            if ((bits >> (7 - col)) & 1) p[col] = c;
    }
}

}  // namespace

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
        if (gx >= 0 && gx + 8 <= s.width && y >= 0 && static_cast<long long>(y) + 8 <= s.height) {
            // The whole glyph is on the screen: row by row, no clipping.
            std::uint8_t* p = s.pixels.data() + static_cast<std::size_t>(y) * s.width +
                              static_cast<std::size_t>(gx);
            for (int row = 0; row < 8; ++row, p += s.width) put_glyph_row(p, glyph[row], c);
            continue;
        }
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if ((glyph[row] >> (7 - col)) & 1) {
                    long long px = gx + col, py = static_cast<long long>(y) + row;
                    if (inside(px, py)) at(static_cast<int>(px), static_cast<int>(py)) = c;
                }
    }
    detail::drawn();
}

int textwidth(const char* text) {
    return text == nullptr ? 0
                           : static_cast<int>(std::min<std::size_t>(std::strlen(text), 4000)) * 8;
}
int textheight(const char*) {
    return 8;
}

}  // namespace bgi
