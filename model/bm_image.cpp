// BM textures read whole into an image, for drawing and export.
#include <algorithm>

#include "model/model.hpp"
#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace model {
namespace {

// A pixel count of two sides within this limit is at most 1024 * 1024 = 1048576, so the products
// taken from checked sides below stay small.
constexpr int kMaxSide = 1024;
constexpr long kMaxBmBytes = 8L << 20;

bool side_ok(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

}  // namespace

// out is emptied first and gets its size only after the checks have passed, so a false return
// leaves an empty Image. A compressed texture is decoded column by column; the other kinds are
// copied as one block, since the file's order is already that of Image.
bool read_bm(const std::string& name, Image& out) {
    out = Image{};
    std::vector<std::uint8_t> f;
    if (!dos::read_whole_file(name, f, kMaxBmBytes) ||
        f.size() < static_cast<std::size_t>(texture::BM_HEADER_SIZE))
        return false;
    texture::BM_HEADER h = texture::parse_bm_header(
        std::span<const std::uint8_t, texture::BM_HEADER_SIZE>(f.data(), texture::BM_HEADER_SIZE));
    const std::span<const std::uint8_t> data(f.data() + texture::BM_HEADER_SIZE,
                                             f.size() - texture::BM_HEADER_SIZE);
    const texture::BmKind kind = texture::texlook_kind(h);
    if (kind == texture::BmKind::Compressed) {
        if (!side_ok(h.WIDTH, h.HEIGHT)) return false;
        out.width = h.WIDTH, out.height = h.HEIGHT;
        out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        texture::CompressedBm bm(data, h);
        // Columns are bounded by the decoder's count and by the image's width, rows by the test in
        // the callback. Column 2, row 5 of an image 64 high lands at 2 * 64 + 5 = 133, the place
        // Image::at reads.
        for (int c = 0; c < bm.columns() && c < out.width; ++c)
            bm.decode_column(c, [&](int row, std::uint8_t v) {
                if (row >= 0 && row < out.height)
                    out.pixels[static_cast<std::size_t>(c) * out.height + row] = v;
            });
        return true;
    }
    std::size_t at = 0;
    if (kind == texture::BmKind::Multiple) {
        if (data.empty()) return false;
        // The first cell header lies behind one leading byte and the cell table: a table of 40
        // bytes puts it at 41. The size test must come before the fixed-size span is made over it.
        at = 1 + static_cast<std::size_t>(texture::cell_table_size(data[0], h.CELLS));
        if (data.size() < at + texture::BM_CELL_HEADER_SIZE) return false;
        texture::overlay_cell_header(h, std::span<const std::uint8_t, texture::BM_CELL_HEADER_SIZE>(
                                            data.data() + at, texture::BM_CELL_HEADER_SIZE));
        at += texture::BM_CELL_HEADER_SIZE;
    }
    // Tested after the cell header is laid over h, so that the sizes checked are the ones used.
    if (!side_ok(h.WIDTH, h.HEIGHT)) return false;
    out.width = h.WIDTH, out.height = h.HEIGHT;
    const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
    out.pixels.assign(n, 0);
    // A short file leaves the rest of the image 0, as the texture programs do.
    if (at < data.size())
        std::copy_n(data.begin() + static_cast<long>(at), std::min(n, data.size() - at),
                    out.pixels.begin());
    return true;
}

std::string directory_of(const std::string& name) {
    const std::string::size_type cut = name.find_last_of("/\\:");
    // The separator is kept, because find_texture joins directory and name without adding one:
    // "c:crate.3do" gives "c:".
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string find_texture(const std::string& name, const std::string& dir) {
    // A name with a directory of its own would reach outside both places.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return {};
    for (const std::string& d : {dir, std::string("textures\\")})
        if (dos::is_regular_file(d + name)) return d + name;
    return {};
}

}  // namespace model
