// The BMP reader of TEXIN.
#include "texin/bmp_in.hpp"

#include <cstdio>

#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace texin {

namespace {

// Assembles the value lowest byte first, so neither the host's byte order nor the alignment of p
// matters. Each byte is widened before its shift, because p[3] << 24 as an int could reach the
// sign bit. Bytes 54, 4, 0, 0 give 54 + 4 * 256 = 1078.
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Both arguments are taken as long long so that they match %lld whatever integer type the caller
// passes; b goes unused when fmt has one conversion.
std::string format(const char* fmt, long long a, long long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

constexpr int FILE_HEADER_SIZE = 14;
constexpr int MAX_INFO_SIZE = 124;

// Checks the headers and fills picture; returns the reason for a refusal.
std::string check_headers(const std::uint8_t* file, const std::uint8_t* info, BmpPicture& picture,
                          std::uint32_t& offset, std::uint32_t& entries) {
    if (file[0] != 'B' || file[1] != 'M') return "is not a BMP picture";
    offset = get32(file + 10);
    const std::uint32_t info_size = get32(info);
    if (info_size != 40 && info_size != 108 && info_size != 124)
        return format("has an info header of %lld bytes; only 40, 108 and 124 are read", info_size);
    const std::int32_t width = static_cast<std::int32_t>(get32(info + 4));
    const std::int32_t height = static_cast<std::int32_t>(get32(info + 8));
    const std::uint16_t bits = get16(info + 14);
    const std::uint32_t compression = get32(info + 16);
    const std::uint32_t used = get32(info + 32);
    if (bits != 8) return format("has %lld bits per pixel; only 8-bit pictures are read", bits);
    if (compression != 0)
        return format("is compressed (method %lld); only uncompressed pictures are read",
                      compression);
    // Widened before negating, since -2147483648 has no positive 32-bit counterpart; it becomes
    // 2147483648 rows and the next check refuses it.
    const long long rows = height < 0 ? -static_cast<long long>(height) : height;
    if (width < 0 || width > 32767 || rows > 32767)
        return format("is %lld x %lld; width and height must lie within 0 to 32767", width, rows);
    // Pixels and stored bytes are limited separately because padding can dominate narrow pictures:
    // 5 x 20000 is 100000 pixels but 160000 stored bytes.
    if (static_cast<long long>(width) * rows > texture::BM_BUFFER_SIZE ||
        rows * (width + row_padding(width)) > BMP_DATA_LIMIT)
        return format("is %lld x %lld, larger than the 140000 bytes buffers", width, rows);
    // This cap keeps the table read in read_bmp within the 1024 bytes of colours.
    if (used > 256)
        return format("has a colour table of %lld entries; an 8-bit picture has at most 256", used);
    if (offset < FILE_HEADER_SIZE + info_size)
        return format("has its pixel data at offset %lld, inside its headers", offset);
    // Filled only after every check has passed, so a refused file leaves the defaults.
    picture.width = width;
    picture.height = static_cast<int>(rows);
    picture.top_down = height < 0;
    entries = used == 0 ? 256 : used;
    return {};
}

}  // namespace

int row_padding(int width) {
    // The outer remainder turns 4 into 0: width 5 gives 3, width 8 gives 0.
    return (4 - width % 4) % 4;
}

std::string read_bmp(std::string_view name, BmpPicture& picture, std::uint8_t* pixels) {
    picture = BmpPicture{};
    std::uint8_t file[FILE_HEADER_SIZE] = {};
    std::uint8_t info[MAX_INFO_SIZE] = {};
    const int handle = dos::open(name, dos::RDONLY | dos::BINARY);
    texture::read_pieces(handle, file, FILE_HEADER_SIZE);
    // The size field comes first because it decides how much more of the header to read.
    texture::read_pieces(handle, info, 4);
    const std::uint32_t info_size = get32(info);
    // A size below 4 would wrap the unsigned subtraction, and one above 124 would overrun info.
    // Sizes skipped here are refused by check_headers.
    if (info_size > 4 && info_size <= MAX_INFO_SIZE)
        texture::read_pieces(handle, info + 4, info_size - 4);

    std::uint32_t offset = 0;
    std::uint32_t entries = 0;
    std::string wrong = check_headers(file, info, picture, offset, entries);
    if (wrong.empty()) {
        // The colour table follows the info header.
        texture::read_pieces(handle, picture.colours.data(), 4L * entries);
        // If the seek fails, pixels keeps the caller's zeros and the result is still an empty
        // string.
        if (dos::lseek(handle, offset, SEEK_SET) == static_cast<long>(offset)) {
            const long size =
                static_cast<long>(picture.height) * (picture.width + row_padding(picture.width));
            texture::read_pieces(handle, pixels, size);
        }
    }
    // Accepted and refused files both come through here, so the handle is closed either way.
    if (handle >= 0) dos::close(handle);
    return wrong;
}

}  // namespace texin
