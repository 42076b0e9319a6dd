// Chunks of a PNG file added to and found in its bytes: a tRNS chunk and
// tEXt chunks, checked by their lengths and checksums.
#include <libdeflate.h>

#include <algorithm>
#include <cstring>

#include "picture/picture.hpp"

namespace picture {

namespace {

// Most significant byte first: 0, 0, 1, 2 gives 258. The caller must have four bytes at p.
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// A whole chunk: length, type, data and checksum.
std::vector<std::uint8_t> chunk(const char* type, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, so it starts 4 bytes in and runs 4
    // bytes more than the data.
    put32(out, libdeflate_crc32(0, out.data() + 4, data.size() + 4));
    return out;
}

constexpr std::size_t kSignature = 8;

// Where the chunk of the type starts, or 0; walks only whole chunks.
std::size_t find_chunk(std::span<const std::uint8_t> file, const char* type, std::size_t from) {
    std::size_t at = from;
    // 12 is the length, type and checksum around the data, the least a chunk can take.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = get32(file.data() + at);
        // The loop condition keeps this subtraction from wrapping, so a huge length is refused
        // here and at never passes the end of the file.
        if (length > file.size() - at - 12) return 0;
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) return at;
        at += 12 + static_cast<std::size_t>(length);
    }
    // 0 can mean none because the callers search from 8 or later.
    return 0;
}

}  // namespace

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rows,
                                     std::span<const std::uint8_t, 768> rgb, bool transparent_zero,
                                     std::string_view keyword, std::string_view text) {
    std::vector<std::uint8_t> png = encode_png(width, height, rows, rgb);
    if (png.empty() || keyword.size() > 79 || text.size() > 1000) return {};
    // tRNS right after PLTE, tEXt right before the image data.
    const std::size_t plte = find_chunk(png, "PLTE", kSignature);
    if (plte == 0) return {};
    // Just past the checksum of PLTE: a PLTE at 33 with 768 bytes of data gives 33 + 12 + 768 =
    // 813.
    const std::size_t after_plte = plte + 12 + get32(png.data() + plte);
    std::vector<std::uint8_t> added;
    if (transparent_zero) {
        // One alpha byte is enough: table entries beyond the end of tRNS count as opaque.
        const std::uint8_t zero[1] = {0};
        added = chunk("tRNS", zero);
    }
    if (!keyword.empty()) {
        std::vector<std::uint8_t> data(keyword.begin(), keyword.end());
        // The zero byte parts keyword from text, and png_text looks for the first one.
        data.push_back(0);
        data.insert(data.end(), text.begin(), text.end());
        const std::vector<std::uint8_t> t = chunk("tEXt", data);
        added.insert(added.end(), t.begin(), t.end());
    }
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(after_plte), added.begin(), added.end());
    return png;
}

bool png_text(std::span<const std::uint8_t> file, std::string_view keyword, std::string& text,
              std::size_t max_text) {
    if (kind_of(file) != Kind::Png) return false;
    // The chunk found lies whole within the file, so its length can be read again to step past it.
    for (std::size_t at = find_chunk(file, "tEXt", kSignature); at != 0;
         at = find_chunk(file, "tEXt", at + 12 + get32(file.data() + at))) {
        const std::size_t length = get32(file.data() + at);
        const std::uint8_t* data = file.data() + at + 8;
        // data - 4 is the type, where the checksum starts. A chunk that fails is passed over and
        // the search goes on.
        if (libdeflate_crc32(0, data - 4, length + 4) != get32(data + length)) continue;
        const void* nul = std::memchr(data, 0, length);
        if (nul == nullptr) continue;
        const std::size_t key = static_cast<const std::uint8_t*>(nul) - data;
        if (std::string_view(reinterpret_cast<const char*>(data), key) != keyword) continue;
        // For 8 bytes of data with the zero at 5, the text is 8 - 5 - 1 = 2 bytes. The one byte
        // beyond max_text lets the caller tell a text that is too long from one that just fits.
        text.assign(reinterpret_cast<const char*>(data) + key + 1,
                    std::min(length - key - 1, max_text + 1));
        return true;
    }
    return false;
}

}  // namespace picture
