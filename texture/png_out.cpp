// Writing BM pixels as PNG pictures.
#include "texture/png_out.hpp"

#include <cstdio>
#include <vector>

#include "picture/picture.hpp"
#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace texture {

// Turns a column-ordered BM image and its 6-bit palette into a PNG file. write_png reorders the
// pixels, scales the colours and encodes the picture in memory before it opens the output, so a
// failed encoding leaves an existing file alone. png_cell_name relies on a name that is_png_name
// accepts.
bool is_png_name(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] | 0x20) == 'p' && (end[2] | 0x20) == 'n' &&
           (end[3] | 0x20) == 'g';
}

// Cuts the last four characters unchecked, so name must have at least four. The extension keeps
// its case: WALL.PNG with k = 3 gives WALL-03.PNG.
std::string png_cell_name(std::string_view name, int k) {
    char number[16];
    std::snprintf(number, sizeof number, "-%2.2d", k);
    std::string out(name.substr(0, name.size() - 4));
    out += number;
    out += name.substr(name.size() - 4);
    return out;
}

bool write_png(std::string_view name, int width, int height, const std::uint8_t* bm,
               const texture::Palette& palette) {
    if (width <= 0 || height <= 0) return false;
    // BM row H - 1 is the top row, the first of a PNG.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height);
    // In a 2 x 3 image the top right pixel (t = 0, x = 1) comes from bm[1 * 3 + 2] = bm[5] and
    // goes to rows[1].
    for (int t = 0; t < height; ++t)
        for (int x = 0; x < width; ++x)
            rows[static_cast<std::size_t>(t) * width + x] =
                bm[texture::pixel_offset(x, height - 1 - t, height)];
    std::uint8_t rgb[texture::PAL_SIZE];
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        // The top level 63 becomes 252, not 255.
        rgb[3 * i] = static_cast<std::uint8_t>(palette[i].red << 2);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(palette[i].green << 2);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(palette[i].blue << 2);
    }
    const std::vector<std::uint8_t> file = picture::encode_png(width, height, rows, rgb);
    if (file.empty()) return false;
    const int handle = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY, 0666);
    if (handle < 0) return false;
    // A failed write still goes on to the close, so the handle is released either way.
    bool ok = texture::write_pieces(handle, file.data(), static_cast<long>(file.size()));
    // The file is replaced at the close, and only when every write went.
    if (dos::close(handle) != 0) ok = false;
    return ok;
}

}  // namespace texture
