/*
 * Turns PNG data into forms that tests can compare pixel by pixel, and finds the numbered pictures
 * in a directory. read_png lets libpng decode the file, then copies the rows into arrays without
 * padding, which the two pixel accessors index as y * width + x. An 8-bit palette picture keeps
 * its colour numbers beside the RGB values; other kinds are reduced to RGB alone. png_chunks works
 * on the raw bytes instead and decodes nothing.
 */
#include "tests/support/png.hpp"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace test {

int Image::at(int x, int y) const {
    // The 0 returned here is also a valid colour number, so a caller that must tell them apart has
    // to check the bounds and indexed first.
    if (!indexed || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return index[static_cast<std::size_t>(y) * width + x];
}

Rgb Image::colour(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
    return rgb[static_cast<std::size_t>(y) * width + x];
}

std::optional<Image> read_png(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Image image;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> raw;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero, so a
    // damaged file ends in the same cleanup as a failed allocation.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return std::nullopt;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Palettes of fewer than 8 bits count as not indexed and are expanded to RGB below.
    image.indexed = type == PNG_COLOR_TYPE_PALETTE && depth == 8;
    if (image.indexed) {
        png_colorp plte = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &plte, &n);
        for (int i = 0; i < n; ++i)
            image.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    } else {
        // These conversions must be requested before png_read_update_info, which works out the new
        // row size. Together they leave three bytes a pixel, as the RGB copy below expects.
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (depth == 16) png_set_strip_16(png);
        if (depth < 8) png_set_packing(png);
        png_set_strip_alpha(png);
    }
    png_read_update_info(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    raw.resize(stride * image.height);
    // The row pointers lead into raw, so raw must not be resized after this.
    for (int y = 0; y < image.height; ++y) rows.push_back(raw.data() + stride * y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);

    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    image.rgb.resize(n);
    if (image.indexed) {
        image.index.resize(n);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t c = raw[stride * y + x];
                image.index[static_cast<std::size_t>(y) * image.width + x] = c;
                // A palette may hold fewer than 256 entries; a number past its end is shown as
                // black.
                image.rgb[static_cast<std::size_t>(y) * image.width + x] =
                    c < image.palette.size() ? image.palette[c] : Rgb{0, 0, 0};
            }
    } else {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* p = &raw[stride * y + 3 * x];
                image.rgb[static_cast<std::size_t>(y) * image.width + x] = {p[0], p[1], p[2]};
            }
    }
    return image;
}

// Starts after the 8-byte signature, which is not checked. A chunk takes 12 bytes besides its
// data: length, type and checksum. With a first chunk of 13 data bytes at 8, the next begins at 8
// + 12 + 13 = 33.
std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png) {
    std::vector<PngChunk> out;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap below
        // zero.
        if (length > png.size() - at - 12) break;
        out.push_back({std::string(png.begin() + static_cast<long>(at) + 4,
                                   png.begin() + static_cast<long>(at) + 8),
                       at, length});
        at += 12 + length;
    }
    return out;
}

std::vector<std::filesystem::path> screenshots(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    // NNNN-program.png
    auto is_shot = [](const std::string& n) {
        // Ten characters are the least that fit: four digits, the dash, one character of name and
        // ".png". The size test comes first because the others index into the name.
        if (n.size() < 10 || n[4] != '-' || n.substr(n.size() - 4) != ".png") return false;
        for (int i = 0; i < 4; ++i)
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
        return true;
    };
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (is_shot(e.path().filename().string())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace test
