// Sprite cells to and from PNG pictures.
#include "convert/cells.hpp"

#include <charconv>

#include "picture/picture.hpp"

namespace convert {

// Turns sprite cells into PNG pictures and back, carrying the frame's insertion point and flip
// along as text. cell_png flattens a cell into rows from the top and attaches the output of
// insert_text; cell_from_picture decodes a picture, hands the text to parse_insert, matches the
// colours to the palette and restores the cell's column order. bottom_centre computes an insertion
// point from the cell's size alone.
std::vector<std::uint8_t> cell_png(const sprite::Cell& cell, const sprite::Frame& frame,
                                   const texture::Palette& pal) {
    // The empty result is what convert::write_result reports as a failed write.
    if (cell.width <= 0 || cell.height <= 0) return {};
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(cell.width) * cell.height);
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            rows[static_cast<std::size_t>(y) * cell.width + x] = cell.at(x, y);
    std::uint8_t rgb[texture::PAL_SIZE];
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(pal[i].red << 2);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pal[i].green << 2);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pal[i].blue << 2);
    }
    return picture::encode_png(cell.width, cell.height, rows, rgb, true, kInsertKeyword,
                               insert_text(frame));
}

std::string insert_text(const sprite::Frame& frame) {
    return std::to_string(frame.insert_x) + " " + std::to_string(frame.insert_y) + " " +
           (frame.flip ? "1" : "0");
}

// Strict inverse of insert_text: "-12 -40 1" parses, while a doubled space, a plus sign or
// trailing text fails. The frame is changed only once the whole text has passed.
bool parse_insert(std::string_view text, sprite::Frame& frame) {
    int values[3];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (p == end || *p != ' ') return false;
            ++p;
        }
        // from_chars skips no blanks and reports a number too large for int through ec.
        const auto [next, ec] = std::from_chars(p, end, values[k]);
        if (ec != std::errc() || next == p) return false;
        p = next;
    }
    if (p != end || (values[2] != 0 && values[2] != 1)) return false;
    frame.insert_x = values[0];
    frame.insert_y = values[1];
    frame.flip = values[2] == 1;
    return true;
}

// The anchor is the origin, so both offsets are negative or zero: a 33 x 40 cell gives -16, -40,
// the halving rounding down.
sprite::Frame bottom_centre(const sprite::Cell& cell) {
    sprite::Frame f;
    f.insert_x = -(cell.width / 2);
    f.insert_y = -cell.height;
    return f;
}

std::string cell_from_picture(std::span<const std::uint8_t> file, const texture::Palette& pal,
                              const colour::Conversion& how, CellPicture& out) {
    // Clears the flags and frame of an earlier call, so a failure leaves no old result behind.
    out = CellPicture{};
    picture::Picture p;
    if (std::string why = picture::decode(file, p); !why.empty()) return why;
    if (p.width <= 0 || p.height <= 0) return "has no pixels: a cell holds at least one";
    // Widened before multiplying so that large sides cannot overflow int.
    if (static_cast<long long>(p.width) * p.height > sprite::kMaxCellPixels)
        return picture::reason("is %lld x %lld, more than the 4194304 pixels of a cell", p.width,
                               p.height);
    std::string text;
    if (picture::png_text(file, kInsertKeyword, text, 64)) {
        // Unreadable text does not fail the picture; it only sets bad_insert and leaves the frame
        // at its defaults.
        out.has_insert = parse_insert(text, out.frame);
        out.bad_insert = !out.has_insert;
    }
    const std::vector<std::uint8_t> rows = colour::to_indices(p, pal, how);
    out.cell.width = p.width;
    out.cell.height = p.height;
    // In a picture 2 wide and 3 high, the top right pixel (x 1, y 0) goes to 1 * 3 + 2 = 5, the
    // last byte.
    out.cell.pixels.resize(rows.size());
    // Rows from the top into columns from the bottom.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out.cell.pixels[static_cast<std::size_t>(x) * p.height + (p.height - 1 - y)] =
                rows[static_cast<std::size_t>(y) * p.width + x];
    return {};
}

}  // namespace convert
