// Pictures as the texture converters read and write them: a BMP or a PNG
// decoded from the bytes of a file into one of two forms, colour indices
// with their colour table, or 8-bit red, green, blue and alpha per pixel.
// Rows are kept bottom row first, as BMP and BM store them, or top row
// first as PNG stores them, whichever the decoder finds quicker.
//
// Decoding reads nothing outside the bytes it is given; a damaged or lying
// file is refused with the reason.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace picture {

// Width and height below 32768, at most 64 MiB of pixels.
constexpr long long MAX_SIDE = 32767;
constexpr long long MAX_PIXELS = 64LL << 20;

struct Picture {
    int width = 0;
    int height = 0;
    // Indexed: one colour index a pixel. Otherwise three bytes a pixel, red,
    // green and blue (opaque), or four with alpha.
    bool indexed = true;
    int colour_bytes = 4;
    // The colour table of an indexed picture, 256 entries of (blue, green,
    // red, 0); entries the file does not hold are black.
    std::array<std::uint8_t, 1024> colours{};
    // The alpha of each table entry (255 unless the file says otherwise).
    std::array<std::uint8_t, 256> alpha{};
    // height rows of width pixels, the bottom row first unless top_first,
    // no padding.
    std::vector<std::uint8_t> pixels;
    bool top_first = false;

    int bytes_per_pixel() const { return indexed ? 1 : colour_bytes; }
    // Row y counted from the bottom.
    const std::uint8_t* row(int y) const {
        const int stored = top_first ? height - 1 - y : y;
        return pixels.data() + static_cast<std::size_t>(stored) * width * bytes_per_pixel();
    }
};

// What a picture holds by its first bytes.
enum class Kind { Bmp, Png, Unknown };
Kind kind_of(std::span<const std::uint8_t> file);

// Decodes a BMP or a PNG; an empty string, or what is wrong with it (for a
// message "<name> <reason>"). May throw std::bad_alloc.
std::string decode(std::span<const std::uint8_t> file, Picture& out);

std::string decode_bmp(std::span<const std::uint8_t> file, Picture& out);
std::string decode_png(std::span<const std::uint8_t> file, Picture& out);
// The two ways of decode_png: an 8-bit RGB or RGBA PNG without interlacing,
// with sound checksums and no chunk that needs libpng, read directly (false
// and nothing in out for any other file), and libpng for every PNG.
bool decode_plain_png(std::span<const std::uint8_t> file, Picture& out);
std::string decode_png_by_libpng(std::span<const std::uint8_t> file, Picture& out);

// Where the rows of a PNG that decode_plain_png reads go, one at a time.
class PlainRows {
  public:
    virtual ~PlainRows() = default;
    // Before any row: the size, and 3 (red, green, blue) or 4 (and alpha)
    // bytes a pixel. What it throws, read_plain_png_rows passes on.
    virtual void size(int width, int height, int channels) = 0;
    // Row y counted from the top, width * channels bytes, valid during the call.
    virtual void row(int y, const std::uint8_t* pixels) = 0;
};

// decode_plain_png's reading, each row handed to rows as it is unfiltered,
// top row first. False, after any number of rows, for a file that
// decode_plain_png does not read whole: the rows given then count for nothing.
// Image data that inflates to threaded_from bytes or more is inflated by a
// thread of its own, a few rows ahead of the unfiltering.
constexpr unsigned long long kInflateThreadBytes = 1ULL << 18;
bool read_plain_png_rows(std::span<const std::uint8_t> file, PlainRows& rows,
                         unsigned long long threaded_from = kInflateThreadBytes);

// An 8-bit palette PNG of width x height indices (rows top row first), with
// the 256 colours (red, green, blue) and no transparency. Empty when libpng
// refuses (a side of 0, for one).
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rows,
                                     std::span<const std::uint8_t, 768> rgb);

// encode_png's picture with chunks added: a tRNS chunk making entry 0
// transparent (when transparent_zero), and a tEXt chunk of keyword and text
// (when the keyword is not empty; Latin-1, at most 79 and 1000 bytes).
std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rows,
                                     std::span<const std::uint8_t, 768> rgb, bool transparent_zero,
                                     std::string_view keyword, std::string_view text);

// The text of the first tEXt chunk of a PNG file with that keyword, read
// from the file's bytes with every length checked; false when there is
// none. A text longer than max_text bytes is given cut to max_text + 1.
bool png_text(std::span<const std::uint8_t> file, std::string_view keyword, std::string& text,
              std::size_t max_text = 1000);

// "is W x H, ..." when the size is beyond the limits above, else empty.
std::string check_size(long long width, long long height);

// A printf-style reason with up to three numbers.
std::string reason(const char* format, long long a = 0, long long b = 0, long long c = 0);

}  // namespace picture
