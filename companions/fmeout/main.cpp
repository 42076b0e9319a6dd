// fmeout FRAME.FME PALETTE.PAL OUT.png: a sprite frame's cell as an 8-bit
// palette PNG, index 0 transparent, the insertion point and flip in its
// `brelk-insert` chunk. A directory for FRAME converts each .fme file in it
// into the directory OUT, NAME.fme to NAME.png.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a damaged frame
// (nothing written; in a batch, any file failed), 4 cannot write.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/cells.hpp"
#include "convert/files.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "fmeout";

int convert_one(const std::string& in, const texture::Palette& pal, const std::string& out) {
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, in, bytes)) return convert::EXIT_UNREADABLE;
    sprite::Fme fme;
    if (std::string why = sprite::read_fme(bytes, fme); !why.empty())
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(in) + " is not a frame: " + why + ", nothing written");
    const std::vector<std::uint8_t> png = convert::cell_png(fme.cell, fme.frame, pal);
    return convert::write_result(kProgram, out, png);
}

}  // namespace

int main(int argc, char** argv) {
    return convert::picture_writer_main(kProgram, argc, argv,
                                        "Usage is fmeout frame.fme palette.pal out.png\n"
                                        "         fmeout framedir palette.pal outdir\n",
                                        ".fme", convert_one);
}
