// TEXIN's run: arguments, settings, the picture read, matched and written.
#include "texin/texin.hpp"

#include <cstdio>
#include <string>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "texin/bmp_in.hpp"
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

    const auto bmp_buffer = texture::allocate_buffer(BMP_BUFFER_SIZE);
    if (!bmp_buffer) {
        std::printf("Cannot allocate 140000 bytes buffer for BMP image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }
    const auto bm_buffer = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    if (!bm_buffer) {
        std::printf("Cannot allocate 140000 bytes buffer for BM image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }

    BmpPicture picture;
    const std::string wrong = read_bmp(bmp_name, picture, bmp_buffer.get());
    if (!wrong.empty()) {
        std::printf("%s %s, nothing done\n", dos::printable(bmp_name).c_str(), wrong.c_str());
        return EXIT_BAD_PICTURE;
    }
    texture::Palette pal;
    texture::read_pal_file(pal_name, pal);

    const ColorMap color_map = match_colours(convert_colour_table(picture.colours), pal, weights);
    const texture::BM_HEADER header = texture::simple_bm_header(
        static_cast<std::int16_t>(picture.width), static_cast<std::int16_t>(picture.height));

    // BMP row 0 and BM row 0 are both the bottom row: a transposition only.
    const int w = picture.width;
    const int h = picture.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bm_buffer[texture::pixel_offset(x, y, h)] =
                color_map[bmp_buffer[bmp_pixel_offset(picture, x, y)]];

    if (!write_bm(bm_name, header, bm_buffer.get())) {
        std::printf("Cannot write %s\n", dos::printable(bm_name).c_str());
        return EXIT_CANNOT_WRITE;
    }
    return 0;
}

}  // namespace texin
