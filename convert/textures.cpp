// Writing BM textures from pictures.
#include "convert/textures.hpp"

#include <algorithm>

#include "picture/picture.hpp"
#include "texture/bm.hpp"

namespace convert {

// Builds BM files in memory from pictures of one byte a pixel. columns_of puts rows given from the
// top into the pixel order of a BM, and the three builders copy the resulting pixels as they are.
// simple_bm and multiple_bm make new headers, while over_template keeps the headers of an existing
// BM and exchanges only the pixels. A refusal is shown by empty bytes from multiple_bm and by a
// non-empty text from over_template.
Columns columns_of(int width, int height, std::span<const std::uint8_t> rows) {
    Columns c{width, height, std::vector<std::uint8_t>(rows.size())};
    for (int t = 0; t < height; ++t)
        for (int x = 0; x < width; ++x)
            c.pixels[texture::pixel_offset(x, height - 1 - t, height)] =
                rows[static_cast<std::size_t>(t) * width + x];
    return c;
}

std::vector<std::uint8_t> simple_bm(const Columns& picture) {
    // Both sides must fit the 16-bit fields of the header.
    const auto header = texture::serialize_bm_header(texture::simple_bm_header(
        static_cast<std::int16_t>(picture.width), static_cast<std::int16_t>(picture.height)));
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
    return out;
}

std::vector<std::uint8_t> multiple_bm(const std::vector<Columns>& cells) {
    // CELLS is a signed 16-bit field, hence the upper bound. The empty result counts as a failed
    // encoding in write_result.
    if (cells.empty() || cells.size() > 32767) return {};
    std::vector<std::uint8_t> data(1 + 9, 0);
    for (const Columns& c : cells) {
        // One cell that is too large refuses the whole file, not just that cell.
        if (static_cast<long>(c.width) * c.height > texture::MAX_CELL_PIXELS) return {};
        const auto simple = texture::serialize_bm_header(texture::simple_bm_header(
            static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height)));
        // A cell's header is the header of a simple BM of the same size without its first 4 bytes.
        data.insert(data.end(), simple.begin() + 4, simple.end());
        data.insert(data.end(), c.pixels.begin(), c.pixels.end());
    }
    texture::BM_HEADER h;
    h.BM_MAGIC = {0x42, 0x4D, 0x20, 0x1E};
    h.WIDTH = 1;
    // HEIGHT repeats the size of the data as far as 16 bits allow: 40000 bytes give a HEIGHT of
    // 32767 and a DATASIZE of 40000. The header is therefore made only after all cells are in.
    h.HEIGHT = static_cast<std::int16_t>(std::min<std::size_t>(data.size(), 32767));
    h.CELLS = static_cast<std::int16_t>(cells.size());
    h.DATASIZE = static_cast<std::int32_t>(data.size());
    const auto header = texture::serialize_bm_header(h);
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::string over_template(std::span<const std::uint8_t> templ, const std::vector<Columns>& pictures,
                          std::vector<std::uint8_t>& out) {
    // A refusal further down can leave out partly filled, so the returned text has to be looked at
    // first.
    out.clear();
    if (templ.size() < texture::BM_HEADER_SIZE) return "is too short for a BM header";
    const texture::BM_HEADER h = texture::parse_bm_header(templ.first<texture::BM_HEADER_SIZE>());
    const std::size_t size = templ.size();
    switch (texture::texout_kind(h)) {
        case texture::BmKind::Compressed:
            return "is a compressed BM: no picture goes into it";
        case texture::BmKind::Simple: {
            if (pictures.size() != 1)
                return picture::reason("is a simple BM: it takes one picture, not %lld",
                                       static_cast<long long>(pictures.size()));
            const Columns& p = pictures[0];
            if (p.width != h.WIDTH || p.height != h.HEIGHT)
                return "is " + std::to_string(h.WIDTH) + " x " + std::to_string(h.HEIGHT) +
                       ", its picture " + std::to_string(p.width) + " x " +
                       std::to_string(p.height);
            out.assign(templ.begin(), templ.begin() + texture::BM_HEADER_SIZE);
            out.insert(out.end(), p.pixels.begin(), p.pixels.end());
            // Bytes after the template's pixels are carried over. A template that ends within its
            // pixels has none, and the test keeps the copy from starting past its end.
            const std::size_t end = texture::BM_HEADER_SIZE + p.pixels.size();
            if (end < size) out.insert(out.end(), templ.begin() + end, templ.end());
            return {};
        }
        case texture::BmKind::Multiple:
            break;
    }
    // Zero and negative counts go first, as a negative one would turn into a huge number in the
    // cast below.
    if (h.CELLS <= 0) return "is a multiple BM without cells";
    if (static_cast<std::size_t>(h.CELLS) != pictures.size())
        return picture::reason("has %lld cells, not the %lld pictures given", h.CELLS,
                               static_cast<long long>(pictures.size()));
    std::size_t at = texture::BM_HEADER_SIZE;
    // The next byte is read to find the size of the cell table, so it has to exist.
    if (at >= size) return "is cut short before its cells";
    const std::size_t table =
        static_cast<std::size_t>(texture::cell_table_size(templ[at], h.CELLS));
    at += 1 + table;
    if (at > size) return "is cut short in its cell table";
    out.assign(templ.begin(), templ.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        // at never exceeds size here, so the subtraction cannot wrap; the checks above and the min
        // below see to that.
        if (size - at < static_cast<std::size_t>(texture::BM_CELL_HEADER_SIZE))
            return picture::reason("is cut short at cell %lld", static_cast<long long>(k + 1));
        const texture::BM_CELL_HEADER c =
            texture::parse_cell_header(templ.subspan(at).first<texture::BM_CELL_HEADER_SIZE>());
        const Columns& p = pictures[k];
        if (p.width != c.WIDTH || p.height != c.HEIGHT)
            return "has cell " + std::to_string(k + 1) + " of " + std::to_string(c.WIDTH) + " x " +
                   std::to_string(c.HEIGHT) + ", its picture " + std::to_string(p.width) + " x " +
                   std::to_string(p.height);
        // The cell's header is copied from the template byte for byte, and only the pixels after
        // it are new.
        out.insert(out.end(), templ.begin() + static_cast<std::ptrdiff_t>(at),
                   templ.begin() + static_cast<std::ptrdiff_t>(at) + texture::BM_CELL_HEADER_SIZE);
        out.insert(out.end(), p.pixels.begin(), p.pixels.end());
        at += texture::BM_CELL_HEADER_SIZE;
        // The template's own pixels are skipped (cut short: none are left).
        at += std::min(size - at, p.pixels.size());
    }
    // Whatever follows the last cell is kept as it stands.
    if (at < size)
        out.insert(out.end(), templ.begin() + static_cast<std::ptrdiff_t>(at), templ.end());
    return {};
}

}  // namespace convert
