// The PNG most editors write for a true-colour picture, 8-bit RGB or RGBA
// without interlacing, read here in one go: the chunks walked and their
// checksums checked, the image data inflated by libdeflate into one buffer
// and its rows unfiltered. Whatever is unusual or wrong in the file is left
// to libpng, which reads it or says what is wrong.
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "picture/picture.hpp"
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

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() {
        if (d != nullptr) libdeflate_free_decompressor(d);
    }
};

// What the chunks hold: the header's size and channels, the image data.
struct Layout {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    // The IDAT chunks' data, as (offset, length) in the file.
    std::vector<std::pair<std::size_t, std::uint32_t>> data;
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

// The image data of the chunks as one run of bytes: in place for one
// chunk; for several, copied together, or, in bytes the caller lets us
// change, moved together over the chunk boundaries between them, which are
// kept and put back, with the data, when done.
class JoinedData {
  public:
    JoinedData(std::span<const std::uint8_t> file, std::uint8_t* writable, const Layout& layout)
        : writable_(writable), layout_(layout) {
        data_ = file.data() + layout.data[0].first;
        size_ = layout.data[0].second;
        if (layout.data.size() == 1) return;
        size_ = 0;
        for (const auto& [offset, length] : layout.data) size_ += length;
        if (writable == nullptr) {
            copy_.resize(size_);
            std::size_t to = 0;
            for (const auto& [offset, length] : layout.data) {
                std::memcpy(copy_.data() + to, file.data() + offset, length);
                to += length;
            }
            data_ = copy_.data();
            return;
        }
        // Each boundary is the 12 bytes before a chunk's data: the last
        // chunk's checksum, this one's length and type.
        boundaries_.resize(12 * (layout.data.size() - 1));
        std::size_t to = layout.data[0].first + layout.data[0].second;
        for (std::size_t k = 1; k < layout.data.size(); ++k) {
            const auto [offset, length] = layout.data[k];
            std::memcpy(&boundaries_[12 * (k - 1)], writable + offset - 12, 12);
            std::memmove(writable + to, writable + offset, length);
            to += length;
        }
    }
    ~JoinedData() {
        if (boundaries_.empty()) return;
        // Back from the last chunk, so that no data is moved over data.
        std::size_t at = layout_.data[0].first + size_;
        for (std::size_t k = layout_.data.size() - 1; k >= 1; --k) {
            const auto [offset, length] = layout_.data[k];
            at -= length;
            std::memmove(writable_ + offset, writable_ + at, length);
            std::memcpy(writable_ + offset - 12, &boundaries_[12 * (k - 1)], 12);
        }
    }
    JoinedData(const JoinedData&) = delete;
    JoinedData& operator=(const JoinedData&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* writable_;
    const Layout& layout_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> copy_;
    std::vector<std::uint8_t> boundaries_;
};

bool decode_plain(std::span<const std::uint8_t> file, std::uint8_t* writable, Picture& out) {
    out = Picture{};
    Layout layout;
    if (kind_of(file) != Kind::Png || !read_chunks(file, layout)) return false;
    if (!check_size(layout.width, layout.height).empty()) return false;
    const std::size_t width = layout.width, height = layout.height;
    const int bpp = layout.channels;
    const std::size_t stride = width * bpp + 1;

    const JoinedData joined(file, writable, layout);
    const std::uint8_t* zdata = joined.data();
    const std::size_t zsize = joined.size();
    // A 32K window, as zlib reads every stream; libpng judges the others.
    if (zsize < 2 || zdata[0] != 0x78) return false;

    Decompressor inflater;
    if (inflater.d == nullptr) throw std::bad_alloc();
    // The rows are inflated into the picture's own bytes and unfiltered
    // there, each moved left over the filter bytes before it (through a
    // row of its own, since the two overlap).
    Picture p;
    p.indexed = false;
    p.colour_bytes = bpp;
    p.top_first = true;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.alpha.fill(255);
    // Made ready while untouched, before the resize fills it.
    p.pixels.reserve(stride * height);
    dos::prepare_large_buffer(p.pixels.data(), stride * height);
    p.pixels.resize(stride * height);
    std::uint8_t* pixels = p.pixels.data();
    std::size_t used = 0, made = 0;
    if (libdeflate_zlib_decompress_ex(inflater.d, zdata, zsize, pixels, stride * height, &used,
                                      &made) != LIBDEFLATE_SUCCESS ||
        used != zsize || made != stride * height)
        return false;
    const std::size_t row_bytes = stride - 1;
    const std::vector<std::uint8_t> zeros(row_bytes);
    std::vector<std::uint8_t> done(row_bytes);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + y * stride;
        std::uint8_t* row = pixels + y * row_bytes;
        if (!unfilter(in[0], in + 1, y == 0 ? zeros.data() : row - row_bytes, done.data(),
                      row_bytes, bpp))
            return false;
        std::memcpy(row, done.data(), row_bytes);
    }
    p.pixels.resize(row_bytes * height);
    out = std::move(p);
    return true;
}

}  // namespace

bool decode_plain_png(std::span<const std::uint8_t> file, Picture& out) {
    return decode_plain(file, nullptr, out);
}

bool decode_plain_png_in_place(std::span<std::uint8_t> file, Picture& out) {
    return decode_plain(file, file.data(), out);
}

}  // namespace picture
