// TEXIN's run: arguments, settings, the picture read, matched and written.
#include "texin/texin.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "colour/convert.hpp"
#include "colour/match.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "texin/load.hpp"
#include "texin/rows.hpp"
#include "texture/bm.hpp"
#include "texture/pal.hpp"
#include "toolkit/toolkit.hpp"

namespace texin {

namespace {

// Each name goes into a 127-byte buffer: longer names are cut to 126.
constexpr std::size_t NAME_CAPACITY = 126;
constexpr const char* INI_FILE = "BRELK.INI";

// The pixels go out in writes of up to 16 MiB: one write of a megabyte took
// a third of the time of 18 writes of 60000 bytes (the kernel takes the
// pages of the file in larger pieces).
constexpr long kPixelWrite = 16L << 20;

bool write_bm(const std::string& name, const texture::BM_HEADER& header,
              const std::uint8_t* pixels) {
    const int handle = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY, 0666);
    if (handle < 0) return false;
    const auto raw = texture::serialize_bm_header(header);
    bool ok = texture::write_pieces(handle, raw.data(), texture::BM_HEADER_SIZE) &&
              texture::write_pieces(handle, pixels, header.DATASIZE, kPixelWrite);
    // The old file is replaced only by a whole new one.
    if (!ok) return dos::discard(handle), false;
    return dos::close(handle) == 0;
}

// The BM pixels of a picture with a palette, through its colour map.
void indexed_to_bm(const picture::Picture& p, const texture::Palette& pal, const Weights& weights,
                   std::uint8_t* bm) {
    const std::size_t width = static_cast<std::size_t>(p.width);
    ColorMap map = colour::match_colours(colour::convert_colour_table(p.colours), pal, weights);
    for (int i = 0; i < texture::PAL_ENTRIES; ++i)
        if (p.alpha[i] < 128) map[i] = 0;
    std::vector<std::uint8_t> strip = strip_for(p);
    by_strips(p, 0, p.height, strip.data(), bm, [&](const std::uint8_t* row, std::uint8_t* out) {
        for (std::size_t x = 0; x < width; ++x) out[x] = map[row[x]];
    });
}

// Whether the file is a true-colour PNG (red, green and blue, with or
// without alpha) of at least 65536 pixels, by its header, which the decoder
// checks again: one large enough that inflating it takes longer than
// matching every cell.
bool large_true_colour_png(std::span<const std::uint8_t> file) {
    if (picture::kind_of(file) != picture::Kind::Png || file.size() < 26) return false;
    auto get32 = [&](std::size_t at) {
        return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
               std::uint32_t{file[at + 2]} << 8 | file[at + 3];
    };
    const unsigned long long pixels = 1ULL * get32(16) * get32(20);
    return (file[25] == 2 || file[25] == 6) && pixels >= 65536;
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
    const Weights weights = colour::read_weights(INI_FILE);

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

    texture::Palette pal;
    texture::read_pal_file(pal_name, pal);
    RowMatching matching(pal, weights);
    BmBuffer bm{std::move(bm_buffer), texture::BM_BUFFER_SIZE};
    PngColumns png(pal, weights, bm);

    FileBuffer file{std::move(bmp_buffer), BMP_BUFFER_SIZE, 0};
    picture::Picture picture;
    bool by_rows = false;
    try {
        std::string wrong = read_picture_file(bmp_name, file);
        if (wrong.empty())
            wrong = decode_picture(file, png, by_rows, picture,
                                   [&](std::span<const std::uint8_t> bytes) {
                                       if (large_true_colour_png(bytes)) matching.start();
                                   });
        if (!wrong.empty()) {
            std::printf("%s %s, nothing done\n", dos::printable(bmp_name).c_str(), wrong.c_str());
            return EXIT_BAD_PICTURE;
        }
    } catch (const std::bad_alloc&) {
        std::printf("Cannot allocate memory for %s. Aborting...\n",
                    dos::printable(bmp_name).c_str());
        return press_any_key(EXIT_NO_MEMORY);
    }
    const int width = by_rows ? png.width() : picture.width;
    const int height = by_rows ? png.height() : picture.height;
    const long count = static_cast<long>(width) * height;
    auto no_bm_memory = [count] {
        std::printf("Cannot allocate %ld bytes buffer for BM image data. Aborting...\n", count);
        return press_any_key(EXIT_NO_MEMORY);
    };
    if (by_rows) {
        // The rows of a plain PNG are in the BM already.
        if (png.no_memory()) return no_bm_memory();
    } else {
        // Pictures larger than the 140000 bytes buffer get one of their size:
        // the file's, no longer needed, when it has room (its memory is in use
        // already), else a new one.
        if (count > bm.capacity) {
            bm.bytes = file.capacity >= count ? std::move(file.bytes)
                                              : texture::allocate_unfilled_buffer(count);
            if (!bm.bytes) return no_bm_memory();
            bm.capacity = count;
        }
        file = FileBuffer{};
        if (picture.indexed)
            indexed_to_bm(picture, pal, weights, bm.bytes.get());
        else
            matching.to_bm(picture, bm.bytes.get());
    }

    const texture::BM_HEADER header = texture::simple_bm_header(static_cast<std::int16_t>(width),
                                                                static_cast<std::int16_t>(height));
    if (!write_bm(bm_name, header, bm.bytes.get())) {
        std::printf("Cannot write %s\n", dos::printable(bm_name).c_str());
        return EXIT_CANNOT_WRITE;
    }
    return 0;
}

}  // namespace texin
