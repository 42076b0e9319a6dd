// Cells: a 24-byte header, then the pixels plain or as run-length coded
// columns reached through a table of column offsets.
#include <algorithm>
#include <string>

#include "sprite/sprite.hpp"

namespace sprite {

bool read_int(Bytes file, long at, int& value) {
    if (at < 0 || at > static_cast<long>(file.size()) - 4) return false;
    const auto* p = file.data() + at;
    value = static_cast<int>(static_cast<std::uint32_t>(p[0]) | (std::uint32_t{p[1]} << 8) |
                             (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24));
    return true;
}

namespace {

// One coded column into out (height pixels, top of the column last). A group
// byte n <= 128 brings n literal pixels, n > 128 n - 128 transparent ones;
// a group passing the column's end is cut there. A group of 0 pixels draws
// nothing: a column may hold at most as many of them as it has pixels, so
// its code is at most three bytes a pixel, however the columns share it.
std::string decode_column(Bytes file, long at, int height, std::uint8_t* out) {
    const long size = static_cast<long>(file.size());
    long produced = 0;
    long empty = 0;
    while (produced < height) {
        if (at >= size) return "a column runs past the end of the file";
        const int n = file[at++];
        if (n == 0 && ++empty > height) return "a column has more empty groups than pixels";
        if (n > 128) {
            produced += std::min<long>(n - 128, height - produced);  // zeros already there
            continue;
        }
        const long take = std::min<long>(n, height - produced);
        if (take > size - at) return "a column runs past the end of the file";
        for (long i = 0; i < take; ++i) out[produced++] = file[at + i];
        at += n;
    }
    return {};
}

}  // namespace

namespace {

std::string read_cell_into(Bytes file, long at, Cell& out) {
    int width = 0, height = 0, compressed = 0;
    if (!read_int(file, at, width) || !read_int(file, at + 4, height) ||
        !read_int(file, at + 8, compressed) ||
        at + kCellHeaderSize > static_cast<long>(file.size()))
        return "the cell header lies outside the file";
    if (width <= 0 || height <= 0) return "the cell has no pixels";
    if (compressed != 0 && compressed != 1) return "unknown cell compression";
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels > kMaxCellPixels) return "the cell is too large";
    const long data = at + kCellHeaderSize;
    const long left = static_cast<long>(file.size()) - data;
    if (compressed == 0) {
        if (pixels > left) return "the cell's pixels run past the end of the file";
    } else if (static_cast<long long>(width) * 4 > left) {
        return "the cell's column table runs past the end of the file";
    }
    out.width = width;
    out.height = height;
    out.compressed = compressed == 1;
    out.pixels.assign(static_cast<std::size_t>(pixels), 0);
    if (compressed == 0) {
        std::copy_n(file.data() + data, pixels, out.pixels.data());
        return {};
    }
    for (int x = 0; x < width; ++x) {
        int start = 0;
        read_int(file, data + 4L * x, start);
        if (start < 0) return "a column offset lies outside the file";
        std::string why = decode_column(file, at + start, height,
                                        out.pixels.data() + static_cast<std::size_t>(x) * height);
        if (!why.empty()) return why;
    }
    return {};
}

}  // namespace

std::string read_cell(Bytes file, long at, Cell& out) {
    out = Cell{};
    std::string why = read_cell_into(file, at, out);
    if (!why.empty()) out = Cell{};
    return why;
}

}  // namespace sprite
