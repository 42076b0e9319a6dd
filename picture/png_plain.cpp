// The PNG most editors write for a true-colour picture, 8-bit RGB or RGBA
// without interlacing, read here in one go: the chunks walked and their
// checksums checked, then the image data inflated a few rows at a time,
// and each row unfiltered and handed on while it is still in the cache.
// Whatever is unusual or wrong in the file is left to libpng, which reads
// it or says what is wrong.
#include <libdeflate.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "picture/picture.hpp"
#include "picture/png_inflate.hpp"
#include "platform/dos/dos.hpp"

namespace picture {

namespace {

// libpng refuses a chunk other than IDAT larger than this.
constexpr std::uint32_t LARGEST_CHUNK = 8000000;
constexpr std::uint32_t LARGEST_LENGTH = 0x7FFFFFFF;

std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

bool is_letter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What the chunks hold: the header's size and channels, the image data.
struct Layout {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    // The IDAT chunks' data.
    DataChunks data;
};

// Walks the chunks up to IEND; false when anything is not as read here.
bool read_chunks(std::span<const std::uint8_t> file, Layout& out) {
    std::size_t at = 8;
    bool header = false, ended = false, data_done = false;
    while (!ended) {
        if (file.size() - at < 12) return false;
        const std::uint8_t* chunk = file.data() + at;
        const std::uint32_t length = get32(chunk);
        if (length > LARGEST_LENGTH || length > file.size() - at - 12) return false;
        const std::uint8_t* type = chunk + 4;
        for (int i = 0; i < 4; ++i)
            if (!is_letter(type[i])) return false;
        if (libdeflate_crc32(0, type, length + 4) != get32(type + 4 + length)) return false;
        const std::uint8_t* body = type + 4;
        const bool is_data = std::memcmp(type, "IDAT", 4) == 0;
        if (!is_data && length > LARGEST_CHUNK) return false;
        if (!header) {
            // IHDR first: 8 bits a sample, RGB (2) or RGBA (6), the one
            // compression and filter method, no interlacing.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            out.width = get32(body);
            out.height = get32(body + 4);
            if (out.width == 0 || out.height == 0 || out.width > LARGEST_LENGTH ||
                out.height > LARGEST_LENGTH)
                return false;
            if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 ||
                body[12] != 0)
                return false;
            out.channels = body[9] == 2 ? 3 : 4;
            header = true;
        } else if (is_data) {
            if (data_done) return false;
            out.data.emplace_back(at + 8, length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (length != 0 || out.data.empty()) return false;
            ended = true;
        } else {
            // Other ancillary chunks say nothing about the pixels; a
            // critical one, or a transparency, is libpng's to read.
            if ((type[0] & 0x20) == 0 || std::memcmp(type, "tRNS", 4) == 0) return false;
            if (!out.data.empty()) data_done = true;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    return true;
}

std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filter of one row of n bytes, bpp bytes a pixel: in to out,
// above it the row prior (all zeros for the first). False for an unknown
// filter.
bool unfilter(int filter, const std::uint8_t* __restrict in, const std::uint8_t* __restrict prior,
              std::uint8_t* __restrict out, std::size_t n, int bpp) {
    const std::size_t first = static_cast<std::size_t>(bpp);
    switch (filter) {
        case 0:
            std::memcpy(out, in, n);
            return true;
        case 1:
            std::memcpy(out, in, first);
            for (std::size_t i = first; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + out[i - first]);
            return true;
        case 2: {
            // In blocks of a fixed size, which the compiler turns into
            // vector instructions.
            constexpr std::size_t BLOCK = 16;
            std::size_t i = 0;
            for (; i + BLOCK <= n; i += BLOCK)
                for (std::size_t k = i; k < i + BLOCK; ++k)
                    out[k] = static_cast<std::uint8_t>(in[k] + prior[k]);
            for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + prior[i]);
            return true;
        }
        case 3:
            for (std::size_t i = 0; i < first; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + prior[i] / 2);
            for (std::size_t i = first; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + (out[i - first] + prior[i]) / 2);
            return true;
        case 4:
            for (std::size_t i = 0; i < first; ++i)
                out[i] = static_cast<std::uint8_t>(in[i] + prior[i]);
            for (std::size_t i = first; i < n; ++i)
                out[i] = static_cast<std::uint8_t>(
                    in[i] + paeth(out[i - first], prior[i], prior[i - first]));
            return true;
        default:
            return false;
    }
}

// The zlib header of a PNG: deflate with a 32K window, as zlib reads every
// stream (libpng judges the others), no preset dictionary, a sound check.
bool plain_zlib_header(std::uint8_t cmf, std::uint8_t flg) {
    return cmf == 0x78 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

bool first_two_bytes(std::span<const std::uint8_t> file, const Layout& layout, std::uint8_t* two) {
    std::size_t got = 0;
    for (const auto& [offset, length] : layout.data)
        for (std::uint32_t i = 0; i < length && got < 2; ++i) two[got++] = file[offset + i];
    return got == 2;
}

// Picture rows into a Picture.
class IntoPicture final : public PlainRows {
  public:
    explicit IntoPicture(Picture& p) : p_(p) {}
    void size(int width, int height, int channels) override {
        p_.indexed = false;
        p_.colour_bytes = channels;
        p_.top_first = true;
        p_.width = width;
        p_.height = height;
        p_.alpha.fill(255);
        row_bytes_ = static_cast<std::size_t>(width) * channels;
        // Made ready while untouched, before the resize fills it.
        const std::size_t bytes = row_bytes_ * height;
        p_.pixels.reserve(bytes);
        dos::prepare_large_buffer(p_.pixels.data(), bytes);
        p_.pixels.resize(bytes);
    }
    void row(int y, const std::uint8_t* pixels) override {
        std::memcpy(p_.pixels.data() + static_cast<std::size_t>(y) * row_bytes_, pixels,
                    row_bytes_);
    }

  private:
    Picture& p_;
    std::size_t row_bytes_ = 0;
};

// The rows of the image data of a plain PNG, its header read, to rows,
// each unfiltered against the row above (zeros for the first).
bool unfiltered_rows(RowPieces& pieces, const Layout& layout, PlainRows& rows) {
    const std::size_t row_bytes = std::size_t{layout.width} * layout.channels;
    const std::size_t stride = row_bytes + 1;
    std::vector<std::uint8_t> two_rows(2 * row_bytes);
    std::uint8_t* prior = two_rows.data();
    std::uint8_t* row = prior + row_bytes;
    int y = 0;
    for (auto piece = pieces.next(); !piece.empty(); piece = pieces.next())
        for (std::size_t at = 0; at < piece.size(); at += stride, ++y) {
            if (!unfilter(piece[at], &piece[at + 1], prior, row, row_bytes, layout.channels))
                return false;
            rows.row(y, row);
            std::swap(prior, row);
        }
    return pieces.whole();
}

}  // namespace

bool read_plain_png_rows(std::span<const std::uint8_t> file, PlainRows& rows,
                         unsigned long long threaded_from) {
    Layout layout;
    if (kind_of(file) != Kind::Png || !read_chunks(file, layout)) return false;
    if (!check_size(layout.width, layout.height).empty()) return false;
    std::uint8_t two[2];
    if (!first_two_bytes(file, layout, two) || !plain_zlib_header(two[0], two[1])) return false;
    const std::size_t stride = std::size_t{layout.width} * layout.channels + 1;
    // Inflating starts (on a thread of its own for a large picture) while
    // rows makes ready.
    RowPieces pieces(file, layout.data, stride, layout.height,
                     stride * layout.height >= threaded_from);
    rows.size(static_cast<int>(layout.width), static_cast<int>(layout.height), layout.channels);
    return unfiltered_rows(pieces, layout, rows);
}

bool decode_plain_png(std::span<const std::uint8_t> file, Picture& out) {
    out = Picture{};
    Picture p;
    IntoPicture into(p);
    if (!read_plain_png_rows(file, into)) return false;
    out = std::move(p);
    return true;
}

}  // namespace picture
