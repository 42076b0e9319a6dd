// TEXOUT's run: arguments, checks, the kinds of BM and the pictures written.
#include "texout/texout.hpp"

#include <cstdio>
#include <string>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "texout/bmp_out.hpp"
#include "texture/bm.hpp"
#include "texture/pal.hpp"
#include "texture/png_out.hpp"
#include "toolkit/toolkit.hpp"

namespace texout {

namespace {

// Each name goes into an 80-byte buffer; a longer name is refused, since the
// cut one would name another file (an output cut back to the input's name).
constexpr std::size_t NAME_CAPACITY = 79;
// Cell numbers replace the last two characters of the output name.
constexpr int MAX_CELLS = 99;

// bm takes the image as the file stores it, column by column; bmp takes the padded rows made from
// it. Both have BM_BUFFER_SIZE bytes and are used again for each cell, so a picture must be
// written before the next cell is read.
struct Buffers {
    std::unique_ptr<std::uint8_t[]> bm;
    std::unique_ptr<std::uint8_t[]> bmp;
};

// Writes one picture from the W x H image in bm; 0 or EXIT_CANNOT_WRITE.
int write_picture(const std::string& name, int width, int height, Buffers& buffers,
                  const texture::Palette& palette) {
    // A PNG is written straight from the BM's columns, so the bmp buffer is left alone on this
    // path.
    if (texture::is_png_name(name)) {
        std::printf("Writing %s \n", dos::printable(name).c_str());
        // The callers have refused negative sizes, so this catches a zero one. As a BMP the same
        // image goes through: 0 x 10 gives n = 10 * (0 + 0) = 0, and only the headers are written.
        if (width <= 0 || height <= 0) {
            std::printf("Cannot write %s (a PNG picture holds at least 1 x 1)\n",
                        dos::printable(name).c_str());
            return EXIT_CANNOT_WRITE;
        }
        if (!texture::write_png(name, width, height, buffers.bm.get(), palette)) {
            std::printf("Cannot write %s\n", dos::printable(name).c_str());
            return EXIT_CANNOT_WRITE;
        }
        return 0;
    }
    // build_bmp_pixels does no bounds check of its own that a caller could lean on: the sizes must
    // have been checked before. Padding counts towards n, so 5 x 10 pixels take 10 * (5 + 3) = 80
    // bytes.
    const long n = build_bmp_pixels(buffers.bm.get(), width, height, buffers.bmp.get());
    std::printf("Writing %s \n", dos::printable(name).c_str());
    if (!write_bmp(name, width, height, buffers.bmp.get(), n, palette)) {
        std::printf("Cannot write %s\n", dos::printable(name).c_str());
        return EXIT_CANNOT_WRITE;
    }
    return 0;
}

int convert_simple(int bm, const texture::BM_HEADER& header, const std::string& bm_name,
                   const std::string& bmp_name, Buffers& buffers, const texture::Palette& palette) {
    std::printf("BM is UNCOMPRESSED SIMPLE\n");
    // Tested before the fit, because two negative sizes multiply to a positive count: -10 x -10
    // would look like 100 pixels.
    if (header.WIDTH < 0 || header.HEIGHT < 0) {
        std::printf("%s has a negative size (%d x %d), nothing done\n",
                    dos::printable(bm_name).c_str(), header.WIDTH, header.HEIGHT);
        return EXIT_DOES_NOT_FIT;
    }
    // Both buffers have to hold the image, and the padded rows can need more room than the
    // columns: 5 x 20000 is 100000 bytes as a BM but 20000 * 8 = 160000 as a BMP, and is refused.
    if (!texture::simple_fits(header) ||
        bmp_data_size(header.WIDTH, header.HEIGHT) > texture::BM_BUFFER_SIZE) {
        std::printf("%s is %d x %d, larger than the 140000 bytes buffers, nothing done\n",
                    dos::printable(bm_name).c_str(), header.WIDTH, header.HEIGHT);
        return EXIT_DOES_NOT_FIT;
    }
    texture::read_simple_data(bm, buffers.bm.get());
    return write_picture(bmp_name, header.WIDTH, header.HEIGHT, buffers, palette);
}

// First pass over the cells: every one must fit before any picture is written.
bool cells_fit(int bm, texture::BM_HEADER header, int cells, const std::string& bm_name) {
    // A seek of 0 from the current place only tells the position, which is the first cell's header
    // as the caller has already passed the cell table.
    const long start = dos::lseek(bm, 0, SEEK_CUR);
    bool ok = true;
    for (int k = 1; k <= cells && ok; ++k) {
        // header is this function's own copy, so the sizes read here do not reach the caller's.
        texture::read_cell_header(bm, header);
        if (header.WIDTH < 0 || header.HEIGHT < 0) {
            std::printf("Cell %d of %s has a negative size (%d x %d), nothing done\n", k,
                        dos::printable(bm_name).c_str(), header.WIDTH, header.HEIGHT);
            ok = false;
        } else if (!texture::cell_fits(header)) {
            std::printf("Cell %d of %s is %d x %d, more than 65535 pixels, nothing done\n", k,
                        dos::printable(bm_name).c_str(), header.WIDTH, header.HEIGHT);
            ok = false;
        } else {
            // Moves over the pixels to the next cell's header: a cell of 64 x 32 is passed by 2048
            // bytes.
            dos::lseek(bm, texture::pixel_count(header), SEEK_CUR);
        }
    }
    // Reached after a refusal as well, since a bad cell ends the loop through ok. The second pass
    // in convert_multiple reads the same cells from here.
    dos::lseek(bm, start, SEEK_SET);
    return ok;
}

int convert_multiple(int bm, texture::BM_HEADER header, const std::string& bm_name,
                     const std::string& bmp_name, Buffers& buffers,
                     const texture::Palette& palette) {
    std::printf("BM is UNCOMPRESSED MULTIPLE\n");
    const int cells = header.CELLS;
    // The order follows the file: the animation value comes first, and skip_cell_table needs it to
    // pass the table and reach the first cell.
    const texture::ANIMATION animation = texture::read_animation(bm);
    texture::skip_cell_table(bm, animation, cells);
    // A BM with no cells counts as done: nothing is written and the exit code is 0.
    if (cells <= 0) return 0;
    // PNG cells are named NAME-01.png, NAME-02.png, ...: any count and length.
    const bool png = texture::is_png_name(bmp_name);
    if (!png && cells > MAX_CELLS) {
        std::printf("%s has %d cells, more than the 99 that can be numbered, nothing done\n",
                    dos::printable(bm_name).c_str(), cells);
        return EXIT_DOES_NOT_FIT;
    }
    // With fewer than two characters, name.size() - 2 below would wrap round to a huge position
    // and replace would throw.
    if (!png && bmp_name.size() < 2) {
        std::printf("Output name %s is too short to number the cells, nothing done\n",
                    dos::printable(bmp_name).c_str());
        return EXIT_DOES_NOT_FIT;
    }
    if (!cells_fit(bm, header, cells, bm_name)) return EXIT_DOES_NOT_FIT;

    std::string name = bmp_name;
    for (int k = 1; k <= cells; ++k) {
        // The result can be ignored because cells_fit has already refused any cell too large to
        // read. The call also puts this cell's sizes into header for write_picture.
        texture::read_cell(bm, header, buffers.bm.get());
        if (png) {
            // Built from bmp_name each time, not from the last name, so that the numbers do not
            // pile up.
            name = texture::png_cell_name(bmp_name, k);
        } else {
            char number[3];
            // Two digits with a leading zero, and the terminator fills the third byte. For
            // WALL.BMP, cell 7 gives WALL.B07 and cell 12 then gives WALL.B12, as only the last
            // two characters change.
            std::snprintf(number, sizeof number, "%2.2d", k);
            name.replace(name.size() - 2, 2, number);
        }
        // The first failure ends the run with its code; pictures of earlier cells stay on the
        // disk.
        if (const int code = write_picture(name, header.WIDTH, header.HEIGHT, buffers, palette))
            return code;
    }
    return 0;
}

}  // namespace

int texout_main(int argc, const char* const* argv) {
    std::printf("\n\nTEXOUT v 2.50 BRELK for Linux, BM to BMP texture converter\n");
    if (argc != 4) {
        std::printf("Usage is  TEXOUT bmfile.BM palfile.PAL bmpfile.BMP\n");
        return EXIT_USAGE;
    }
    for (int i = 1; i <= 3; ++i)
        if (!name_fits(argv[i], NAME_CAPACITY)) return EXIT_USAGE;
    const std::string bm_name = argv[1];
    const std::string pal_name = argv[2];
    const std::string bmp_name = argv[3];
    for (const std::string* name : {&bm_name, &pal_name})
        if (!input_exists(*name)) return press_any_key(EXIT_MISSING);

    Buffers buffers;
    buffers.bm = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    if (!buffers.bm) {
        std::printf("Cannot allocate 140000 bytes buffer for BM image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }
    buffers.bmp = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    if (!buffers.bmp) {
        std::printf("Cannot allocate 140000 bytes buffer for BMP image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }

    texture::Palette palette;
    texture::read_pal_file(pal_name, palette);

    // A BM that cannot be opened after the existence test reads as zeros.
    const int bm = dos::open(bm_name, dos::RDONLY | dos::BINARY);
    // Leaves the file just after the header, where convert_simple and convert_multiple go on
    // reading.
    const texture::BM_HEADER header = texture::read_bm_header(bm);
    // Stays 0 for a compressed BM, which only gets a message.
    int code = 0;
    switch (texture::texout_kind(header)) {
        case texture::BmKind::Compressed:
            std::printf("BM is COMPRESSED nothing done SORRY\n");
            break;
        case texture::BmKind::Multiple:
            code = convert_multiple(bm, header, bm_name, bmp_name, buffers, palette);
            break;
        case texture::BmKind::Simple:
            code = convert_simple(bm, header, bm_name, bmp_name, buffers, palette);
            break;
    }
    if (bm >= 0) dos::close(bm);
    return code;
}

}  // namespace texout
