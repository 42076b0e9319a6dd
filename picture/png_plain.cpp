// The PNG most editors write for a true-colour picture, 8-bit RGB or RGBA
// without interlacing, read here in one go: the chunks walked and their
// checksums checked, then the image data inflated by ISA-L a few rows at a
// time, chunk after chunk, and each row unfiltered and handed on while it is
// still in the cache. Whatever is unusual or wrong in the file is left to
// libpng, which reads it or says what is wrong.
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>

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

// About this many bytes of rows are inflated at a time: a few rows, within
// the cache, in calls few enough that the inflater's own copy of its window
// at each costs little.
constexpr std::size_t kInflatePiece = 256 * 1024;

// The zlib header of a PNG: deflate with a 32K window, as zlib reads every
// stream (libpng judges the others), no preset dictionary, a sound check.
bool plain_zlib_header(std::uint8_t cmf, std::uint8_t flg) {
    return cmf == 0x78 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

// The image data of the chunks inflated, the input taken chunk by chunk.
class Inflater {
  public:
    Inflater(std::span<const std::uint8_t> file, const Layout& layout)
        : file_(file), layout_(layout), state_(std::make_unique<inflate_state>()) {
        isal_inflate_init(state_.get());
        // The zlib header read and the checksum of the whole output checked.
        state_->crc_flag = ISAL_ZLIB;
    }

    // Up to n bytes more into out; the bytes given, or -1 for a stream that
    // is damaged or has no more input before its end.
    long long inflate(std::uint8_t* out, std::size_t n) {
        feed();
        state_->next_out = out;
        state_->avail_out = static_cast<std::uint32_t>(n);
        const std::uint32_t in_before = state_->avail_in;
        const int r = isal_inflate(state_.get());
        if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT) return -1;
        const std::size_t made = n - state_->avail_out;
        // Nothing taken and nothing made: the input ended too soon.
        if (made == 0 && in_before == state_->avail_in && !finished()) return -1;
        return static_cast<long long>(made);
    }
    bool finished() const { return state_->block_state == ISAL_BLOCK_FINISH; }
    // Whether, once finished, every byte of the data was the stream's.
    bool all_taken() {
        if (state_->avail_in != 0) return false;
        return std::all_of(layout_.data.begin() + static_cast<std::ptrdiff_t>(next_),
                           layout_.data.end(), [](const auto& d) { return d.second == 0; });
    }

  private:
    void feed() {
        while (state_->avail_in == 0 && next_ < layout_.data.size()) {
            const auto [offset, length] = layout_.data[next_++];
            state_->next_in = const_cast<std::uint8_t*>(file_.data() + offset);
            state_->avail_in = length;
        }
    }

    std::span<const std::uint8_t> file_;
    const Layout& layout_;
    // Large (the window lies inside): on the heap.
    std::unique_ptr<inflate_state> state_;
    std::size_t next_ = 0;
};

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

// The rows of the image data of a plain PNG, its header read, to rows.
bool inflate_rows(std::span<const std::uint8_t> file, const Layout& layout, PlainRows& rows) {
    const std::size_t width = layout.width, height = layout.height;
    const int bpp = layout.channels;
    const std::size_t row_bytes = width * bpp, stride = row_bytes + 1;
    Inflater inflater(file, layout);
    // Whole rows with their filter bytes are inflated into `piece`, a part
    // row left at its start for the next; each is unfiltered into `row`
    // against the row above (zeros for the first).
    std::vector<std::uint8_t> piece(stride * std::max<std::size_t>(1, kInflatePiece / stride));
    std::vector<std::uint8_t> two_rows(2 * row_bytes);
    std::uint8_t* prior = two_rows.data();
    std::uint8_t* row = prior + row_bytes;
    std::size_t have = 0, y = 0, left = stride * height;
    while (y < height) {
        const long long made =
            inflater.inflate(piece.data() + have, std::min(piece.size() - have, left));
        if (made < 0 || (made == 0 && inflater.finished())) return false;
        have += static_cast<std::size_t>(made);
        left -= static_cast<std::size_t>(made);
        std::size_t at = 0;
        for (; have - at >= stride; at += stride, ++y) {
            if (!unfilter(piece[at], &piece[at + 1], prior, row, row_bytes, bpp)) return false;
            rows.row(static_cast<int>(y), row);
            std::swap(prior, row);
        }
        std::memmove(piece.data(), piece.data() + at, have - at);
        have -= at;
    }
    // The stream ends with the last row: its checksum, no byte more.
    while (!inflater.finished()) {
        std::uint8_t spare[1];
        if (inflater.inflate(spare, sizeof spare) != 0) return false;
    }
    return inflater.all_taken();
}

}  // namespace

bool read_plain_png_rows(std::span<const std::uint8_t> file, PlainRows& rows) {
    Layout layout;
    if (kind_of(file) != Kind::Png || !read_chunks(file, layout)) return false;
    if (!check_size(layout.width, layout.height).empty()) return false;
    std::uint8_t two[2];
    if (!first_two_bytes(file, layout, two) || !plain_zlib_header(two[0], two[1])) return false;
    rows.size(static_cast<int>(layout.width), static_cast<int>(layout.height), layout.channels);
    const bool whole = inflate_rows(file, layout, rows);
    rows.end();
    return whole;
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
