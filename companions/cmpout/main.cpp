// cmpout NAME.CMP PALETTE.PAL OUT.png: a colour map as a 256 x 32 palette
// PNG in the palette's colours, row L (from the top) light level L, pixel x
// of it the index that colour x takes at that level. A directory for NAME
// converts each .cmp file in it into the directory OUT.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a file that is
// no colour map (nothing written; in a batch, any failed), 4 cannot write.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/colour_map.hpp"
#include "convert/files.hpp"
#include "picture/picture.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "cmpout";

int convert_one(const std::string& in, const texture::Palette& pal, const std::string& out) {
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, in, bytes)) return convert::EXIT_UNREADABLE;
    if (bytes.size() != convert::kCmpSize)
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(in) + " is " + std::to_string(bytes.size()) +
                                 " bytes long, not the 8320 of a colour map, nothing written");
    std::uint8_t rgb[texture::PAL_SIZE];
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(pal[i].red << 2);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pal[i].green << 2);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pal[i].blue << 2);
    }
    const std::vector<std::uint8_t> png = picture::encode_png(
        256, convert::kLightLevels, std::span(bytes).first(convert::kCmpTables), rgb);
    return convert::write_result(kProgram, out, png);
}

}  // namespace

int main(int argc, char** argv) {
    return convert::picture_writer_main(kProgram, argc, argv,
                                        "Usage is cmpout name.cmp palette.pal out.png\n"
                                        "         cmpout cmpdir palette.pal outdir\n",
                                        ".cmp", convert_one);
}
