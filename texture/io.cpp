// Buffers, transfers in pieces, and the sequential readers of BM files.
#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace texture {

// Allocates image blocks and reads BM files front to back through a DOS handle. Loads go through
// read_pieces, which reports a short count rather than an error, so the header readers start from
// filled arrays and a truncated file still parses. A multiple BM needs its calls in file order:
// read_bm_header, read_animation, skip_cell_table, then read_cell for each cell with the same
// header.
std::unique_ptr<std::uint8_t[]> allocate_buffer(long size) {
    if (size < 0) return nullptr;
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]());
}

std::unique_ptr<std::uint8_t[]> allocate_unfilled_buffer(long size) {
    if (size < 0) return nullptr;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size]);
    if (block) dos::prepare_large_buffer(block.get(), static_cast<std::size_t>(size));
    return block;
}

long read_pieces(int handle, std::uint8_t* buffer, long size, long piece) {
    long total = 0;
    while (total < size) {
        // 140000 bytes in pieces of 60000 are asked for as 60000, 60000 and 20000.
        const long want = std::min(piece, size - total);
        const long got = dos::read(handle, buffer + total, static_cast<unsigned long>(want));
        if (got <= 0) break;
        total += got;
        if (got < want) break;
    }
    return total;
}

bool write_pieces(int handle, const std::uint8_t* buffer, long size, long piece) {
    long total = 0;
    while (total < size) {
        const long want = std::min(piece, size - total);
        const long put = dos::write(handle, buffer + total, static_cast<unsigned long>(want));
        if (put != want) return false;
        total += put;
    }
    return true;
}

BM_HEADER read_bm_header(int handle) {
    std::array<std::uint8_t, BM_HEADER_SIZE> raw{};
    read_pieces(handle, raw.data(), BM_HEADER_SIZE);
    return parse_bm_header(raw);
}

long read_simple_data(int handle, std::uint8_t* buffer) {
    return read_pieces(handle, buffer, BM_BUFFER_SIZE);
}

ANIMATION read_animation(int handle) {
    std::uint8_t a = 0;
    read_pieces(handle, &a, 1);
    return a;
}

void skip_cell_table(int handle, ANIMATION animation, int cells) {
    dos::lseek(handle, cell_table_size(animation, cells), SEEK_CUR);
}

void read_cell_header(int handle, BM_HEADER& header) {
    const auto whole = serialize_bm_header(header);
    std::array<std::uint8_t, BM_CELL_HEADER_SIZE> raw{};
    // The old bytes must be in raw before the read, which replaces only what it gets; a zeroed raw
    // would turn a missing cell into a 0 x 0 one.
    std::copy(whole.begin() + 4, whole.end(), raw.begin());
    read_pieces(handle, raw.data(), BM_CELL_HEADER_SIZE);
    overlay_cell_header(header, raw);
}

bool read_cell(int handle, BM_HEADER& header, std::uint8_t* buffer) {
    read_cell_header(handle, header);
    // The sizes come from the file, so they are tested before they set the read length: 300 x 300
    // is 90000 pixels and is refused. The handle then still stands at those pixels, not at the
    // next cell header.
    if (!cell_fits(header)) return false;
    read_pieces(handle, buffer, pixel_count(header));
    return true;
}

}  // namespace texture
