// The BMP decoder: info headers of 12 (OS/2 core), 16 and 64 (OS/2 2.x),
// 40, 52, 56, 108 and 124 bytes; 1, 2, 4 and 8-bit palettes, RLE8 and RLE4,
// 16, 24 and 32-bit pixels with and without bit fields; rows bottom-up or
// top-down; pixel data at the offset of the file header.
#include <bit>
#include <cstring>

#include "picture/picture.hpp"

namespace picture {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t get32(const std::uint8_t* p) {
    // Least significant byte first. The bytes are widened to unsigned before the shift, since a
    // top byte of 0x80 or more shifted by 24 would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The info header starts right behind these bytes, and the offsets in read_headers() count from
// there.
constexpr std::uint64_t FILE_HEADER = 14;

// The meaning of a number depends on the header: with the OS/2 headers of 16 and 64 bytes, 3 is
// Huffman coding and 4 is 24-bit runs. check_method() sorts this out, so after it has passed
// BITFIELDS really means bit fields.
enum Method : std::uint32_t {
    RGB = 0,
    RLE8 = 1,
    RLE4 = 2,
    BITFIELDS = 3,
    JPEG = 4,
    PNG = 5,
    ALPHABITFIELDS = 6,
};

// One channel of a bit-field pixel: where it lies and how wide it is.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    // The channel as 8 bits: the high byte of a wider field, the bits of a
    // narrower one repeated.
    std::uint8_t value(std::uint32_t pixel) const {
        // Five bits 10110 (22) are repeated to 1011010110 (726) and cut to the upper eight, 181,
        // so that 0 stays 0 and the full value becomes 255. A field ten bits wide is shifted right
        // by two instead. The width must not be 0, or the loop would not end; callers ask for
        // alpha only when has_alpha is set.
        const std::uint32_t v = (pixel & mask) >> shift;
        if (width >= 8) return static_cast<std::uint8_t>(v >> (width - 8));
        std::uint32_t out = 0;
        int bits = 0;
        while (bits < 8) {
            out = (out << width) | v;
            bits += width;
        }
        return static_cast<std::uint8_t>(out >> (bits - 8));
    }
};

// What the headers say, in the form the decoders use: rows is the height without its sign, which
// top_down keeps, and offset counts from the start of the file. method stays RGB for headers too
// short to state one.
struct Layout {
    std::uint64_t info_size = 0;
    long long width = 0;
    long long rows = 0;
    bool top_down = false;
    int bits = 0;
    std::uint32_t method = RGB;
    std::uint64_t offset = 0;
    Field red, green, blue, alpha;
    bool has_alpha = false;
};

const char* field_name(int i) {
    static const char* const names[] = {"red", "green", "blue", "alpha"};
    return names[i];
}

// Checks a mask and fills the field; the reason for a refusal.
std::string make_field(std::uint32_t mask, int bits, int which, bool may_be_empty, Field& f) {
    f = Field{};
    if (mask == 0) {
        if (may_be_empty) return {};
        return std::string("has a ") + field_name(which) + " bit field of zero width";
    }
    // The test for 32 bits comes first because shifting a 32-bit value by 32 is undefined.
    if (bits < 32 && (mask >> bits) != 0)
        return std::string("has a ") + field_name(which) + " bit field outside its " +
               std::to_string(bits) + " bits";
    f.mask = mask;
    f.shift = std::countr_zero(mask);
    f.width = std::popcount(mask);
    // Moved down to bit 0, a contiguous mask is a solid run of ones. 0xF0 gives 0xF, which equals
    // (1 << 4) - 1; 0xA0 gives 5 where two bits should give 3, and is refused. A width of 32 is
    // treated apart, again because of the shift.
    if ((mask >> f.shift) != (f.width == 32 ? 0xFFFFFFFFu : (1u << f.width) - 1))
        return std::string("has a ") + field_name(which) + " bit field that is not contiguous";
    return {};
}

std::string check_method(const Layout& l) {
    // The remaining OS/2 header, of 12 bytes, has no method field and so arrives as RGB.
    const bool os2 = l.info_size == 16 || l.info_size == 64;
    switch (l.method) {
        case RGB:
            return {};
        case RLE8:
            if (l.bits != 8)
                return reason("is coded with 8-bit runs but has %lld bits per pixel", l.bits);
            return {};
        case RLE4:
            if (l.bits != 4)
                return reason("is coded with 4-bit runs but has %lld bits per pixel", l.bits);
            return {};
        case BITFIELDS:
        case ALPHABITFIELDS:
            if (os2) {
                if (l.method == BITFIELDS) return "is Huffman coded; such pictures are not read";
                // A break leads to the general refusal at the end, for numbers that have no
                // meaning with this kind of header.
                break;
            }
            if (l.bits != 16 && l.bits != 24 && l.bits != 32)
                return reason("has bit fields but %lld bits per pixel", l.bits);
            return {};
        case JPEG:
            if (os2) return "is coded with 24-bit runs; such pictures are not read";
            return "holds a JPEG picture; such pictures are not read";
        case PNG:
            if (!os2) return "holds a PNG picture inside a BMP; such pictures are not read";
            break;
        default:
            break;
    }
    return reason("is compressed (method %lld), which is not read", l.method);
}

// Reads the headers, the masks and the colour table into l and out.
std::string read_headers(Bytes f, Layout& l, Picture& out) {
    // 18 bytes reach just to the end of the info header's size field, the last one read before
    // that size is known.
    if (f.size() < FILE_HEADER + 4) return "is cut short in its headers";
    l.offset = get32(&f[10]);
    l.info_size = get32(&f[14]);
    switch (l.info_size) {
        case 12:
        case 16:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            break;
        default:
            return reason(
                "has an info header of %lld bytes; BMP info headers have 12, 16, 40, 52, 56, "
                "64, 108 or 124",
                l.info_size);
    }
    if (f.size() < FILE_HEADER + l.info_size) return "is cut short in its headers";
    const std::uint8_t* h = &f[FILE_HEADER];
    std::uint32_t used = 0;
    long long height = 0;
    // The short header holds sizes as unsigned 16-bit numbers, so such a picture cannot be
    // top-down.
    if (l.info_size == 12) {
        l.width = get16(h + 4);
        height = get16(h + 6);
        l.bits = get16(h + 10);
    } else {
        l.width = static_cast<std::int32_t>(get32(h + 4));
        height = static_cast<std::int32_t>(get32(h + 8));
        l.bits = get16(h + 14);
        // A 16-byte header ends with the bit count; the fields read here would lie behind it.
        if (l.info_size >= 40) {
            l.method = get32(h + 16);
            used = get32(h + 32);
        }
    }
    l.top_down = height < 0;
    // Negated as a long long, where even the lowest 32-bit height, -2147483648, has a positive
    // counterpart.
    l.rows = height < 0 ? -height : height;
    if (l.width < 0) return reason("has a negative width (%lld)", l.width);
    if (std::string wrong = check_size(l.width, l.rows); !wrong.empty()) return wrong;
    switch (l.bits) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return reason("has %lld bits per pixel; BMP pictures have 1, 2, 4, 8, 16, 24 or 32",
                          l.bits);
    }
    if (std::string wrong = check_method(l); !wrong.empty()) return wrong;

    // Bit fields: in the header from 52 bytes on, else right after it.
    std::uint64_t end = FILE_HEADER + l.info_size;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (l.method == BITFIELDS || l.method == ALPHABITFIELDS) {
        const int wanted = l.method == ALPHABITFIELDS ? 4 : 3;
        // A 52-byte header holds three masks and one of 56 bytes or more holds four. The loop runs
        // until both the wanted masks and those in the header are read: a 40-byte header takes
        // them from behind itself, and a 52-byte one with ALPHABITFIELDS takes three from inside
        // and one from behind. Each mask read from behind moves end, where the colour table or
        // pixels may begin.
        const int in_header = l.info_size >= 56 ? 4 : l.info_size >= 52 ? 3 : 0;
        for (int i = 0; i < wanted || i < in_header; ++i) {
            if (i < in_header) {
                masks[i] = get32(h + 40 + 4 * i);
            } else {
                if (f.size() < end + 4) return "is cut short in its bit fields";
                masks[i] = get32(&f[end]);
                end += 4;
            }
        }
        for (int i = 0; i < 4; ++i) {
            Field* fields[] = {&l.red, &l.green, &l.blue, &l.alpha};
            // Only alpha may be empty; a colour channel without bits is refused.
            if (std::string wrong = make_field(masks[i], l.bits, i, i == 3, *fields[i]);
                !wrong.empty())
                return wrong;
        }
        l.has_alpha = l.alpha.mask != 0;
    } else if (l.bits == 16) {
        // Without masks, 16-bit pixels hold five bits a channel with red on top. The result needs
        // no check, as these constants meet the rules of make_field().
        make_field(0x7C00, 16, 0, false, l.red);
        make_field(0x03E0, 16, 1, false, l.green);
        make_field(0x001F, 16, 2, false, l.blue);
    }

    // The colour table of a palette picture: the entries the header counts
    // (0 meaning all), those that lie before the pixel data.
    if (l.bits <= 8) {
        const std::uint64_t entry = l.info_size == 12 ? 3 : 4;
        if (used > 256)
            return reason("has a colour table of %lld entries; a BMP palette has at most 256",
                          used);
        // A 4-bit picture that states 0 has 16 entries.
        std::uint64_t entries = used == 0 ? (1u << l.bits) : used;
        // A table shorter than promised is cut at the pixels; one the pixels
        // leave no entry of is a lie about the offset.
        if (l.offset >= end && end + entries * entry > l.offset) {
            if ((l.offset - end) / entry == 0)
                return reason(
                    "has its pixel data at offset %lld, where its colour table of %lld entries "
                    "should be",
                    l.offset, entries);
            entries = (l.offset - end) / entry;
        }
        if (end + entries * entry > f.size()) return "is cut short in its colour table";
        for (std::uint64_t i = 0; i < entries; ++i) {
            // Stored four bytes apart in the file's order of blue, green, red, whatever the size
            // of the file's entries.
            out.colours[4 * i] = f[end + entry * i];
            out.colours[4 * i + 1] = f[end + entry * i + 1];
            out.colours[4 * i + 2] = f[end + entry * i + 2];
        }
        end += entries * entry;
    }
    // Has to wait until end has moved past the masks and the colour table.
    if (l.offset < end)
        return reason("has its pixel data at offset %lld, inside its headers", l.offset);
    // An offset equal to the file's size passes, which suits a picture without pixels; whether
    // enough data follows is checked by the decoders.
    if (l.offset > f.size())
        return reason("has its pixel data at offset %lld, past its end (%lld bytes)", l.offset,
                      static_cast<long long>(f.size()));
    return {};
}

// The row of the picture (bottom row 0) that stored row r is.
long long picture_row(const Layout& l, long long r) {
    // In a top-down picture of 10 rows, stored row 0 is picture row 9.
    return l.top_down ? l.rows - 1 - r : r;
}

// Runs may reach into the padding of the stored row (writers code padded
// rows), whose pixels are dropped; anything beyond it is refused.
std::string decode_rle(Bytes f, const Layout& l, Picture& out) {
    const bool four = l.method == RLE4;
    const long long w = l.width;
    // The stored row's length in pixels, not bytes. Five 4-bit pixels take 20 bits, padded to 32,
    // so a run may reach pixel 8 and pixels 5 to 7 are dropped by put.
    const long long stride = (w * l.bits + 31) / 32 * 32 / l.bits;
    std::uint64_t pos = l.offset;
    long long x = 0;
    long long y = 0;
    // Guards only the width; y must have been compared with l.rows before the call.
    auto put = [&](long long at, std::uint8_t v) {
        if (at < w) out.pixels[static_cast<std::size_t>(picture_row(l, y) * w + at)] = v;
    };
    for (;;) {
        // The data has to end with its end code: running out of bytes first is an error, even when
        // all rows are filled.
        if (pos + 2 > f.size()) return "is cut short in its run-length data";
        const unsigned n = f[pos];
        const std::uint8_t v = f[pos + 1];
        pos += 2;
        if (n > 0) {
            if (y >= l.rows) return "has a run past the end of the picture";
            if (x + n > stride) return reason("has a run past the end of row %lld", y);
            // In RLE4 the two halves of the byte alternate, upper half first: 3 pixels of 0x12 are
            // 1, 2, 1.
            for (unsigned i = 0; i < n; ++i)
                put(x + i, four ? static_cast<std::uint8_t>(i % 2 ? v & 0x0F : v >> 4) : v);
            x += n;
            continue;
        }
        if (v == 0) {  // end of the row
            if (y >= l.rows) return "has a row past the end of the picture";
            x = 0;
            // y may now equal l.rows, because the end code can still follow the last row. Any
            // pixel or further row end from there is refused.
            ++y;
        } else if (v == 1) {  // end of the picture
            return {};
        } else if (v == 2) {  // a move right and up
            if (pos + 2 > f.size()) return "is cut short in its run-length data";
            // Both steps are unsigned, so a move cannot go back. The pixels passed over keep the 0
            // that decode_bmp() filled in.
            x += f[pos];
            y += f[pos + 1];
            pos += 2;
            if (x > stride || y > l.rows || (y == l.rows && x > 0))
                return "has a move past the end of the picture";
        } else {  // v pixels as they are, padded to 16 bits
            // Five 4-bit pixels take 3 bytes and one of padding. The padding is not part of the
            // length test; if it is missing, the next code's test reports the cut.
            const std::uint64_t bytes = four ? (v + 1u) / 2 : v;
            if (pos + bytes > f.size()) return "is cut short in its run-length data";
            if (y >= l.rows) return "has a run past the end of the picture";
            if (x + v > stride) return reason("has a run past the end of row %lld", y);
            for (unsigned i = 0; i < v; ++i) {
                const std::uint8_t b = f[pos + (four ? i / 2 : i)];
                put(x + i, four ? static_cast<std::uint8_t>(i % 2 ? b & 0x0F : b >> 4) : b);
            }
            x += v;
            pos += bytes + (bytes & 1);
        }
    }
}

// One stored row of a palette picture into indices.
void unpack_indices(const std::uint8_t* src, int bits, long long w, std::uint8_t* dst) {
    if (bits == 8) {
        std::memcpy(dst, src, static_cast<std::size_t>(w));
        return;
    }
    const int per_byte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (long long x = 0; x < w; ++x) {
        const int slot = static_cast<int>(x % per_byte);
        // The first pixel lies in the highest bits. With 2 bits, pixel 5 is slot 1 of byte 1,
        // shifted down by 8 - 2 * 2 = 4.
        dst[x] = static_cast<std::uint8_t>((src[x / per_byte] >> (8 - bits * (slot + 1))) & mask);
    }
}

void unpack_colours(const std::uint8_t* src, const Layout& l, const std::uint32_t* table16,
                    std::uint8_t* dst) {
    const long long w = l.width;
    if (l.bits == 16) {
        // Table entries are four bytes already in the order red, green, blue, alpha. Copying them
        // as bytes keeps that order on any machine.
        for (long long x = 0; x < w; ++x) std::memcpy(dst + 4 * x, &table16[get16(src + 2 * x)], 4);
    } else if (l.method == RGB) {  // 24 or 32 bits: blue, green, red (, unused)
        const int step = l.bits / 8;
        for (long long x = 0; x < w; ++x) {
            const std::uint8_t* p = src + step * x;
            dst[4 * x] = p[2];
            dst[4 * x + 1] = p[1];
            dst[4 * x + 2] = p[0];
            dst[4 * x + 3] = 255;
        }
    } else {
        const int step = l.bits / 8;
        for (long long x = 0; x < w; ++x) {
            const std::uint8_t* p = src + step * x;
            // For 24 bits just three bytes are read: a fourth could lie past the end of the file
            // at the last pixel.
            const std::uint32_t v = step == 4 ? get32(p) : (p[0] | (p[1] << 8) | (p[2] << 16));
            dst[4 * x] = l.red.value(v);
            dst[4 * x + 1] = l.green.value(v);
            dst[4 * x + 2] = l.blue.value(v);
            dst[4 * x + 3] = l.has_alpha ? l.alpha.value(v) : 255;
        }
    }
}

}  // namespace

// The result is empty on success, otherwise a reason worded to follow the picture's name. Headers
// are read into a Layout first; run-length data then goes to decode_rle(), while all other pixels
// are unpacked row by row.
std::string decode_bmp(Bytes f, Picture& out) {
    out = Picture{};
    if (f.size() < 2 || f[0] != 'B' || f[1] != 'M') return "is not a BMP picture";
    Layout l;
    if (std::string wrong = read_headers(f, l, out); !wrong.empty()) {
        // read_headers() may have stored part of the colour table before it failed.
        out = Picture{};
        return wrong;
    }
    out.width = static_cast<int>(l.width);
    out.height = static_cast<int>(l.rows);
    // Set before bytes_per_pixel() is asked below. The unpackers write one byte a pixel for
    // indexed pictures and four for the others.
    out.indexed = l.bits <= 8;
    out.alpha.fill(255);
    const std::size_t row_bytes = static_cast<std::size_t>(l.width) * out.bytes_per_pixel();
    if (l.method == RLE8 || l.method == RLE4) {
        // The zeros matter: runs need not cover every pixel, and those left out show index 0.
        out.pixels.assign(row_bytes * static_cast<std::size_t>(l.rows), 0);
        std::string wrong = decode_rle(f, l, out);
        if (!wrong.empty()) out = Picture{};
        return wrong;
    }

    const std::uint64_t stride = (static_cast<std::uint64_t>(l.width) * l.bits + 31) / 32 * 4;
    // The last row may lack its padding. At 5 pixels of 24 bits the stride is 16 bytes but the row
    // itself 15, so 3 rows need 16 * 2 + 15 = 47 bytes.
    const std::uint64_t last = (static_cast<std::uint64_t>(l.width) * l.bits + 7) / 8;
    const std::uint64_t need = l.rows == 0 ? 0 : stride * (l.rows - 1) + last;
    // read_headers() has made sure that the offset is within the file, so the subtraction in the
    // message cannot wrap. The test comes before the pixels are allocated.
    if (l.offset + need > f.size())
        return reason("is cut short: its pixels need %lld bytes from offset %lld, it has %lld",
                      static_cast<long long>(need), static_cast<long long>(l.offset),
                      static_cast<long long>(f.size() - l.offset));
    out.pixels.resize(row_bytes * static_cast<std::size_t>(l.rows));
    // Also keeps the loop from forming the address of a row when the width is 0 and the offset may
    // be the end of the file.
    if (out.pixels.empty()) return {};  // no pixels to read
    std::vector<std::uint32_t> table16;
    if (l.bits == 16) {
        // Every 16-bit value once, so a row is a lookup a pixel.
        table16.resize(65536);
        for (std::uint32_t v = 0; v < 65536; ++v) {
            const std::uint8_t rgba[4] = {l.red.value(v), l.green.value(v), l.blue.value(v),
                                          l.has_alpha ? l.alpha.value(v) : std::uint8_t{255}};
            std::memcpy(&table16[v], rgba, 4);
        }
    }
    for (long long r = 0; r < l.rows; ++r) {
        const std::uint8_t* src = &f[l.offset + stride * r];
        // Source rows run forward through the file, and picture_row() alone turns a top-down
        // picture over, so the output has its bottom row first in both cases.
        std::uint8_t* dst = out.pixels.data() + picture_row(l, r) * row_bytes;
        if (out.indexed)
            unpack_indices(src, l.bits, l.width, dst);
        else
            unpack_colours(src, l, table16.data(), dst);
    }
    return {};
}

}  // namespace picture
