// TEXLOOK's drawing. Pixel loops visit only pixels that land on the screen
// and come from the part of the buffer that holds image data, so a header
// with any sizes draws in bounded time and reads nothing past the buffer.
#include "texlook/draw.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"

namespace texlook {
namespace {

// TEXLOOK reads at most this much of a compressed BM, in two pieces.
constexpr long kCompressedRead = 80000;
constexpr long kCompressedPiece = 40000;

// Draws a W x H image stored column by column, bottom row first, with its
// left column at x0 and its bottom row at y0; data holds `available` bytes.
void draw_columns(const std::uint8_t* data, long available, int width, int height, long x0,
                  long y0) {
    if (width <= 0 || height <= 0) return;
    const long mx = bgi::getmaxx(), my = bgi::getmaxy();
    // Columns x with x0 + x on the screen, rows y with y0 - y on the screen.
    const long x_lo = std::max(0L, -x0), x_hi = std::min<long>(width - 1, mx - x0);
    const long y_lo = std::max(0L, y0 - my), y_hi = std::min<long>(height - 1, y0);
    if (x_lo > x_hi || y_lo > y_hi) return;
    // The columns wholly in the buffer, then the one it ends in, as far as it goes.
    const long whole = std::min(x_hi - x_lo + 1, available / height - x_lo);
    if (whole > 0)
        bgi::putcolumns_up(static_cast<int>(x0 + x_lo), static_cast<int>(y0), data + x_lo * height,
                           whole, height);
    const long x = x_lo + std::max(0L, whole);
    if (x <= x_hi && x * height < available)
        bgi::putcolumns_up(static_cast<int>(x0 + x), static_cast<int>(y0), data + x * height, 1,
                           available - x * height);
}

// A simple BM or a cell, centred and shifted right by shift, with its frame
// in colour 255.
void draw_framed(const std::uint8_t* data, long available, int width, int height, long shift) {
    const long mx = bgi::getmaxx(), my = bgi::getmaxy();
    const long x0 = (mx - width) / 2 + shift;
    const long y0 = (my + height) / 2;
    draw_columns(data, available, width, height, x0, y0);
    bgi::setcolor(255);
    auto clamp = [](long v) { return static_cast<int>(std::clamp<long>(v, -100000, 100000)); };
    bgi::rectangle(clamp((mx - width) / 2 + shift - 1), clamp((my - height) / 2 - 1),
                   clamp((mx + width) / 2 + shift + 1), clamp((my + height) / 2 + 1));
}

const char* draw_simple(int handle, const texture::BM_HEADER& header, std::uint8_t* buffer) {
    const long got = texture::read_simple_data(handle, buffer);
    (void)got;  // a short file leaves zeros, which are drawn
    draw_framed(buffer, texture::BM_BUFFER_SIZE, header.WIDTH, header.HEIGHT, 0);
    return "Simple";
}

const char* draw_multiple(int handle, texture::BM_HEADER& header, std::uint8_t* buffer) {
    const int n = header.CELLS;
    const texture::ANIMATION animation = texture::read_animation(handle);
    texture::skip_cell_table(handle, animation, n);
    for (int k = 1; k <= n; ++k) {
        const bool fits = texture::read_cell(handle, header, buffer);
        const int w = header.WIDTH, h = header.HEIGHT;
        long available = texture::MAX_CELL_PIXELS;
        if (!fits) {
            // A cell of more than 65535 pixels is not read: only its frame is
            // drawn, and the file moves past its pixels to the next cell.
            available = 0;
            if (w > 0 && h > 0) dos::lseek(handle, static_cast<long>(w) * h, SEEK_CUR);
        }
        const long shift = (k - n / 2 - 1) * (static_cast<long>(w) + 10);
        draw_framed(buffer, available, w, h, shift);
    }
    return animation == 0 ? "Multiple" : "Animated";
}

const char* draw_compressed(int handle, const texture::BM_HEADER& header, std::uint8_t* buffer) {
    long got = texture::read_pieces(handle, buffer, kCompressedRead, kCompressedPiece);
    (void)got;  // the rest of the 80000 bytes stays zero
    const texture::CompressedBm bm(std::span<const std::uint8_t>(buffer, kCompressedRead), header);
    // Columns right of the screen would draw nothing.
    const int columns = std::min(bm.columns(), bgi::getmaxx() + 1);
    for (int c = 0; c < columns; ++c)
        bm.decode_column(c, [c](int row, std::uint8_t v) { bgi::putpixel(c, 199 - row, v); });
    return header.COMPRESSION == 1 ? "RLE 1" : "RLE 2 Not Implemented Yet!";
}

}  // namespace

const char* draw_texture(int handle, texture::BM_HEADER& header, std::uint8_t* bm_buffer) {
    switch (texture::texlook_kind(header)) {
        case texture::BmKind::Compressed:
            return draw_compressed(handle, header, bm_buffer);
        case texture::BmKind::Multiple:
            return draw_multiple(handle, header, bm_buffer);
        default:
            return draw_simple(handle, header, bm_buffer);
    }
}

}  // namespace texlook
