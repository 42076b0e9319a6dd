// BM records field by field, the kind rules and the size limits.
#include "texture/bm.hpp"

#include <algorithm>

namespace texture {

namespace {

std::int16_t get16(const std::uint8_t* p) {
    // Going through uint16_t brings the sign back: bytes FF FF give 65535, then -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// Each byte is widened to unsigned before its shift, so that a top byte of 0x80 or more is not
// shifted into the sign bit of an int.
std::int32_t get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// Negative values go out as two's complement: -2 is stored as FE FF.
void put16(std::uint8_t* p, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u & 0xFF);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

void put32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

}  // namespace

long cell_table_size(ANIMATION animation, int cells) {
    if (animation == 0) return 9;
    // With 5 cells this is 21 bytes. A CELLS of -1 would give -3, and the clamp to 0 keeps
    // skip_cell_table from seeking backwards.
    return std::max(0L, 4L * cells + 1);
}

// The offsets here and in serialize_bm_header must stay the same. Together they cover all 32
// bytes, and overlay_cell_header relies on a round trip losing nothing.
BM_HEADER parse_bm_header(std::span<const std::uint8_t, BM_HEADER_SIZE> bytes) {
    const std::uint8_t* p = bytes.data();
    BM_HEADER h;
    std::copy(p, p + 4, h.BM_MAGIC.begin());
    h.WIDTH = get16(p + 4);
    h.HEIGHT = get16(p + 6);
    h.WIDTH2 = get16(p + 8);
    h.CELLS = get16(p + 10);
    h.FLAGS = p[12];
    h.LOG2_HEIGHT = p[13];
    h.COMPRESSION = get16(p + 14);
    h.DATASIZE = get32(p + 16);
    std::copy(p + 20, p + 32, h.reserved.begin());
    return h;
}

std::array<std::uint8_t, BM_HEADER_SIZE> serialize_bm_header(const BM_HEADER& h) {
    std::array<std::uint8_t, BM_HEADER_SIZE> out{};
    std::uint8_t* p = out.data();
    std::copy(h.BM_MAGIC.begin(), h.BM_MAGIC.end(), p);
    put16(p + 4, h.WIDTH);
    put16(p + 6, h.HEIGHT);
    put16(p + 8, h.WIDTH2);
    put16(p + 10, h.CELLS);
    p[12] = h.FLAGS;
    p[13] = h.LOG2_HEIGHT;
    put16(p + 14, h.COMPRESSION);
    put32(p + 16, h.DATASIZE);
    std::copy(h.reserved.begin(), h.reserved.end(), p + 20);
    return out;
}

BM_CELL_HEADER parse_cell_header(std::span<const std::uint8_t, BM_CELL_HEADER_SIZE> bytes) {
    const std::uint8_t* p = bytes.data();
    BM_CELL_HEADER c;
    c.WIDTH = get16(p);
    c.HEIGHT = get16(p + 2);
    std::copy(p + 4, p + BM_CELL_HEADER_SIZE, c.rest.begin());
    return c;
}

// Works on the serialized bytes, so the cell's WIDTH at its byte 0 lands on header byte 4, and its
// remaining bytes fall on WIDTH2, CELLS, COMPRESSION and so on. Only BM_MAGIC survives from the
// old header.
void overlay_cell_header(BM_HEADER& header,
                         std::span<const std::uint8_t, BM_CELL_HEADER_SIZE> bytes) {
    auto raw = serialize_bm_header(header);
    std::copy(bytes.begin(), bytes.end(), raw.begin() + 4);
    header = parse_bm_header(raw);
}

BM_HEADER simple_bm_header(std::int16_t width, std::int16_t height) {
    BM_HEADER h;
    h.BM_MAGIC = {0x42, 0x4D, 0x20, 0x1E};
    h.WIDTH = width;
    h.HEIGHT = height;
    h.WIDTH2 = width;
    h.CELLS = height;
    // FLAGS and LOG2_HEIGHT only for the power-of-two heights 2 to 1024.
    for (int log2 = 1; log2 <= 10; ++log2) {
        // Height 64 gives LOG2_HEIGHT 6; height 96 matches no power, so both fields keep their 0.
        if (height == (1 << log2)) {
            h.FLAGS = 0x36;
            h.LOG2_HEIGHT = static_cast<std::uint8_t>(log2);
        }
    }
    h.COMPRESSION = 0;
    // The product of two 16-bit sides is at most 2 to the power 30, which fits in 32 bits.
    h.DATASIZE = static_cast<std::int32_t>(width) * height;
    return h;
}

BmKind texlook_kind(const BM_HEADER& h) {
    // Must come before the WIDTH test: a compressed BM one pixel wide would otherwise be taken for
    // a multiple one.
    if (h.COMPRESSION != 0) return BmKind::Compressed;
    if (h.WIDTH == 1 && h.HEIGHT != 1) return BmKind::Multiple;
    return BmKind::Simple;
}

BmKind texout_kind(const BM_HEADER& h) {
    if (h.COMPRESSION != 0) return BmKind::Compressed;
    if (h.WIDTH == 1) return BmKind::Multiple;
    return BmKind::Simple;
}

bool simple_fits(const BM_HEADER& h) {
    // The signs are tested as well as the product, because two negative sides multiply to a
    // positive count: -10 x -10 would pass as 100 pixels.
    return h.WIDTH >= 0 && h.HEIGHT >= 0 && pixel_count(h) <= BM_BUFFER_SIZE;
}

bool cell_fits(const BM_HEADER& h) {
    // 255 x 257 is 65535 pixels and just fits; 256 x 256 is one too many.
    return h.WIDTH >= 0 && h.HEIGHT >= 0 && pixel_count(h) <= MAX_CELL_PIXELS;
}

}  // namespace texture
