// TEXIN's run: arguments, settings, the picture read, matched and written.
#include "texin/texin.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "texin/load.hpp"
#include "texin/match.hpp"
#include "texture/bm.hpp"
#include "texture/pal.hpp"
#include "toolkit/toolkit.hpp"

namespace texin {

namespace {

// Each name goes into a 127-byte buffer: longer names are cut to 126.
constexpr std::size_t NAME_CAPACITY = 126;
constexpr const char* INI_FILE = "BRELK.INI";

Weights read_weights() {
    Weights w;
    w.red = static_cast<std::int16_t>(ReadIniInt("TEXOUT-RGB", "R", 1, INI_FILE));
    w.green = static_cast<std::int16_t>(ReadIniInt("TEXOUT-RGB", "G", 1, INI_FILE));
    w.blue = static_cast<std::int16_t>(ReadIniInt("TEXOUT-RGB", "B", 1, INI_FILE));
    return w;
}

bool write_bm(const std::string& name, const texture::BM_HEADER& header,
              const std::uint8_t* pixels) {
    const int handle = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY, 0666);
    if (handle < 0) return false;
    const auto raw = texture::serialize_bm_header(header);
    bool ok = texture::write_pieces(handle, raw.data(), texture::BM_HEADER_SIZE) &&
              texture::write_pieces(handle, pixels, header.DATASIZE);
    // The old file is replaced only by a whole new one.
    if (!ok) return dos::discard(handle), false;
    return dos::close(handle) == 0;
}

// Fills the BM's columns from the picture's rows, strip by strip:
// match_row(row, out) gives the entries of a row of the picture, and each
// strip of rows is then written across into the columns, so that the
// column-order writes of the BM stay close together.
template <typename F>
void by_strips(const picture::Picture& p, std::uint8_t* bm, F&& match_row) {
    constexpr int STRIP = 16;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(STRIP) * p.width);
    for (int y0 = 0; y0 < p.height; y0 += STRIP) {
        const int rows = std::min(p.height - y0, STRIP);
        for (int y = 0; y < rows; ++y)
            match_row(p.row(y0 + y), strip.data() + static_cast<std::size_t>(y) * p.width);
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* column = bm + texture::pixel_offset(x, y0, p.height);
            for (int y = 0; y < rows; ++y)
                column[y] = strip[static_cast<std::size_t>(y) * p.width + x];
        }
    }
}

// The BM pixels of the picture, in column order: a picture with a palette
// through its colour map, one without by each colour's nearest entry.
void to_bm(const picture::Picture& p, const texture::Palette& pal, const Weights& weights,
           std::uint8_t* bm) {
    const std::size_t width = static_cast<std::size_t>(p.width);
    if (p.indexed) {
        ColorMap map = match_colours(convert_colour_table(p.colours), pal, weights);
        for (int i = 0; i < texture::PAL_ENTRIES; ++i)
            if (p.alpha[i] < 128) map[i] = 0;
        by_strips(p, bm, [&](const std::uint8_t* row, std::uint8_t* out) {
            for (std::size_t x = 0; x < width; ++x) out[x] = map[row[x]];
        });
    } else {
        ColourMatcher matcher(pal, weights);
        by_strips(p, bm, [&](const std::uint8_t* row, std::uint8_t* out) {
            matcher.match_row(row, p.colour_bytes, p.width, out);
        });
    }
}

}  // namespace

int texin_main(int argc, const char* const* argv) {
    std::printf("\n\nTEXIN v 1.00 BRELK for Linux, BMP to BM texture converter\n");
    if (argc != 4) {
        std::printf("Usage is  TEXIN bmpfile.BMP palfile.PAL bmfile.BM\n");
        return EXIT_USAGE;
    }
    if (!fexists(INI_FILE)) {
        std::printf("TEXIN can't find BRELK.INI\n");
        std::printf("Please restore and reconfigure it.\n\n");
        return EXIT_NO_INI;
    }
    const Weights weights = read_weights();

    // A name longer than its buffer is refused: cut, it would name another file.
    for (int i = 1; i <= 3; ++i)
        if (!name_fits(argv[i], NAME_CAPACITY)) return EXIT_USAGE;
    const std::string bmp_name = argv[1];
    const std::string pal_name = argv[2];
    const std::string bm_name = argv[3];
    for (const std::string* name : {&bmp_name, &pal_name})
        if (!input_exists(*name)) return press_any_key(EXIT_MISSING);

    auto bmp_buffer = texture::allocate_buffer(BMP_BUFFER_SIZE);
    if (!bmp_buffer) {
        std::printf("Cannot allocate 140000 bytes buffer for BMP image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }
    auto bm_buffer = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    if (!bm_buffer) {
        std::printf("Cannot allocate 140000 bytes buffer for BM image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }

    FileBuffer file{std::move(bmp_buffer), BMP_BUFFER_SIZE, 0};
    picture::Picture picture;
    try {
        const std::string wrong = load_picture(bmp_name, file, picture);
        if (!wrong.empty()) {
            std::printf("%s %s, nothing done\n", dos::printable(bmp_name).c_str(), wrong.c_str());
            return EXIT_BAD_PICTURE;
        }
    } catch (const std::bad_alloc&) {
        std::printf("Cannot allocate memory for %s. Aborting...\n",
                    dos::printable(bmp_name).c_str());
        return press_any_key(EXIT_NO_MEMORY);
    }
    // Pictures larger than the 140000 bytes buffer get one of their size:
    // the file's, no longer needed, when it has room (its memory is in use
    // already), else a new one.
    const long count = static_cast<long>(picture.width) * picture.height;
    if (count > texture::BM_BUFFER_SIZE) {
        bm_buffer =
            file.capacity >= count ? std::move(file.bytes) : texture::allocate_buffer(count);
        if (!bm_buffer) {
            std::printf("Cannot allocate %ld bytes buffer for BM image data. Aborting...\n", count);
            return press_any_key(EXIT_NO_MEMORY);
        }
    }
    file = FileBuffer{};
    texture::Palette pal;
    texture::read_pal_file(pal_name, pal);
    to_bm(picture, pal, weights, bm_buffer.get());

    const texture::BM_HEADER header = texture::simple_bm_header(
        static_cast<std::int16_t>(picture.width), static_cast<std::int16_t>(picture.height));
    if (!write_bm(bm_name, header, bm_buffer.get())) {
        std::printf("Cannot write %s\n", dos::printable(bm_name).c_str());
        return EXIT_CANNOT_WRITE;
    }
    return 0;
}

}  // namespace texin
