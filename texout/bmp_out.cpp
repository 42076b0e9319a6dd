// Building and writing TEXOUT's BMP pictures.
#include "texout/bmp_out.hpp"

#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace texout {

namespace {

// Low byte first, as BMP fields are stored: 0x1234 becomes 34 12.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// The outer % 4 turns the 4 of an already aligned width into 0: width 5 gives 3, width 8 gives 0.
int row_padding(int width) {
    return (4 - width % 4) % 4;
}

// Padding counts towards the size: 5 x 3 pixels take 3 * (5 + 3) = 24 bytes.
long bmp_data_size(int width, int height) {
    return static_cast<long>(height) * (width + row_padding(width));
}

// Turns the BM's columns into BMP rows. Both formats start at the bottom row, so r runs upwards
// without a flip. The caller provides bmp_data_size(width, height) bytes in out, and the count
// returned equals that size for positive dimensions.
long build_bmp_pixels(const std::uint8_t* bm, int width, int height, std::uint8_t* out) {
    const int pad = row_padding(width);
    long count = 0;
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) out[count++] = bm[texture::pixel_offset(x, r, height)];
        for (int i = 0; i < pad; ++i) out[count++] = 0;
    }
    return count;
}

std::array<std::uint8_t, BMP_DATA_OFFSET> bmp_headers(int width, int height, long n,
                                                      const texture::Palette& palette) {
    // Zeroed first, so the fields not set below, such as the reserved ones and the resolution,
    // stay 0.
    std::array<std::uint8_t, BMP_DATA_OFFSET> h{};
    std::uint8_t* p = h.data();
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<std::uint32_t>(n + BMP_DATA_OFFSET));
    put32(p + 10, BMP_DATA_OFFSET);
    // The size of the info header that starts here; with the 14 bytes before it, the colour table
    // begins at 54.
    put32(p + 14, 40);
    // Width and height are sign-extended from their 16-bit BM fields.
    put32(p + 18, static_cast<std::uint32_t>(static_cast<std::int32_t>(width)));
    put32(p + 22, static_cast<std::uint32_t>(static_cast<std::int32_t>(height)));
    // One plane of 8 bits per pixel, uncompressed: each pixel byte is an index into the colour
    // table.
    put16(p + 26, 1);
    put16(p + 28, 8);
    put32(p + 30, 0);
    put32(p + 34, static_cast<std::uint32_t>(n));
    put32(p + 46, 256);
    put32(p + 50, 256);
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        // Entries are four bytes in the order blue, green, red, then a reserved byte left at 0.
        // Entry 1 starts at 58, and 256 entries end at 1078.
        std::uint8_t* e = p + 54 + 4 * i;
        // A shift by two kept to 8 bits: 63 becomes 252, no low bits filled in.
        e[0] = static_cast<std::uint8_t>(palette[i].blue << 2);
        e[1] = static_cast<std::uint8_t>(palette[i].green << 2);
        e[2] = static_cast<std::uint8_t>(palette[i].red << 2);
    }
    return h;
}

// n must be the padded size build_bmp_pixels returned, since it goes into the headers and also
// sets how many bytes of pixels are written.
bool write_bmp(std::string_view name, int width, int height, const std::uint8_t* pixels, long n,
               const texture::Palette& palette) {
    const int handle = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY, 0666);
    if (handle < 0) return false;
    const auto headers = bmp_headers(width, height, n, palette);
    bool ok = texture::write_pieces(handle, headers.data(), BMP_DATA_OFFSET) &&
              texture::write_pieces(handle, pixels, n);
    // The old file is replaced only by a whole new one.
    if (!ok) return dos::discard(handle), false;
    // A failure on closing counts as a failed write too.
    return dos::close(handle) == 0;
}

}  // namespace texout
