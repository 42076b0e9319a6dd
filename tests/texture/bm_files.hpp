// Building BM, PAL and BMP bytes by hand for the texture tests, independent
// of the library's own record writers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bmtest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, long v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void put32(Bytes& b, long long v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

struct Header {
    long width = 0, height = 0, width2 = 0, cells = 0;
    int flags = 0, log2 = 0;
    long compression = 0;
    long long datasize = 0;
};

// The 32-byte BM header, magic "BM \x1E".
inline Bytes bm_header(const Header& h) {
    Bytes b = {0x42, 0x4D, 0x20, 0x1E};
    put16(b, h.width);
    put16(b, h.height);
    put16(b, h.width2);
    put16(b, h.cells);
    b.push_back(static_cast<std::uint8_t>(h.flags));
    b.push_back(static_cast<std::uint8_t>(h.log2));
    put16(b, h.compression);
    put32(b, h.datasize);
    b.resize(32, 0);
    return b;
}

// A simple uncompressed BM with its data area, header as TEXIN writes it.
inline Bytes simple_bm(long w, long h, const Bytes& data, int flags = 0, int log2 = 0) {
    Bytes b = bm_header({w, h, w, h, flags, log2, 0, w * h});
    append(b, data);
    return b;
}

// A cell: 28-byte header (W, H, 24 bytes of fill) and its pixels.
inline Bytes cell(long w, long h, const Bytes& pixels, std::uint8_t fill = 0xCC) {
    Bytes b;
    put16(b, w);
    put16(b, h);
    b.resize(28, fill);
    append(b, pixels);
    return b;
}

// A multiple BM: header with WIDTH 1, ANIMATION, a CELL_TABLE of the given
// length (filled with 0xEE so a wrong skip shows), the cells.
inline Bytes multiple_bm(long height, long cells, std::uint8_t animation, long table_size,
                         std::initializer_list<Bytes> cell_bytes) {
    Bytes b = bm_header({1, height, 0, cells, 0, 0, 0, 0});
    b.push_back(animation);
    b.resize(b.size() + static_cast<std::size_t>(table_size), 0xEE);
    for (const Bytes& c : cell_bytes) append(b, c);
    return b;
}

// Bytes 0, 1, 2, ... n - 1 (mod 256) starting at first.
inline Bytes ramp(long n, int first = 0, int step = 1) {
    Bytes b;
    for (long i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(first + step * i));
    return b;
}

// A 768-byte palette from a function of the index: rgb(i) -> {r, g, b}.
template <typename F>
Bytes palette(F rgb) {
    Bytes b;
    for (int i = 0; i < 256; ++i) {
        const auto [r, g, bl] = rgb(i);
        b.push_back(static_cast<std::uint8_t>(r));
        b.push_back(static_cast<std::uint8_t>(g));
        b.push_back(static_cast<std::uint8_t>(bl));
    }
    return b;
}

struct Rgb {
    int r, g, b;
};

// An 8-bit BMP of the layout TEXOUT writes by default (40-byte info header,
// the given colour table, pixel data right after it) or with the variations
// readers must handle: an info header of info_size bytes, a table of
// `entries` entries counted in biClrUsed (0 written when used_zero), extra
// bytes before the pixels, top-down rows (negative height).
struct BmpLayout {
    long width = 0, height = 0;
    std::vector<Rgb> table;
    std::vector<std::vector<std::uint8_t>> rows;  // rows[0] is the bottom row
    long info_size = 40;
    bool used_zero = false;
    long gap = 0;
    bool top_down = false;
    int bits = 8;
    long compression = 0;
};

inline Bytes bmp(const BmpLayout& s) {
    const long pad = (4 - s.width % 4) % 4;
    const long n = s.height * (s.width + pad);
    const long offset = 14 + s.info_size + 4 * static_cast<long>(s.table.size()) + s.gap;
    Bytes b = {'B', 'M'};
    put32(b, offset + n);
    put32(b, 0);
    put32(b, offset);
    put32(b, s.info_size);
    put32(b, s.width);
    put32(b, s.top_down ? -s.height : s.height);
    put16(b, 1);
    put16(b, s.bits);
    put32(b, s.compression);
    put32(b, n);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, s.used_zero ? 0 : static_cast<long>(s.table.size()));
    put32(b, 0);
    b.resize(14 + static_cast<std::size_t>(s.info_size), 0);
    for (const Rgb& c : s.table) {
        b.push_back(static_cast<std::uint8_t>(c.b));
        b.push_back(static_cast<std::uint8_t>(c.g));
        b.push_back(static_cast<std::uint8_t>(c.r));
        b.push_back(0);
    }
    b.resize(b.size() + static_cast<std::size_t>(s.gap), 0x77);
    for (long i = 0; i < s.height; ++i) {
        const auto& row = s.rows[static_cast<std::size_t>(s.top_down ? s.height - 1 - i : i)];
        b.insert(b.end(), row.begin(), row.end());
        b.resize(b.size() + static_cast<std::size_t>(pad), 0);
    }
    return b;
}

}  // namespace bmtest
