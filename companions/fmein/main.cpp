// fmein [--dither] IN.png PALETTE.PAL FRAME.FME [X Y]: a sprite frame from
// a PNG or BMP picture, its colours matched to the palette (index 0 kept
// for pixels whose alpha is below half), the insertion point from X Y, else
// from the picture's `brelk-insert` chunk (with its flip), else at the
// middle of the bottom edge; the cell run-length coded when that is
// smaller. A directory for IN converts each .png and .bmp file in it into
// the directory FRAME, NAME.png to NAME.fme.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a picture that
// cannot be read (nothing written; in a batch, any file failed), 4 cannot
// write.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "convert/cells.hpp"
#include "convert/files.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "sprite/write.hpp"

namespace {

constexpr const char* kProgram = "fmein";

int convert_one(const std::string& in, const texture::Palette& pal, const colour::Conversion& how,
                const std::string& out, const sprite::Frame* at) {
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, in, bytes)) return convert::EXIT_UNREADABLE;
    convert::CellPicture picture;
    try {
        if (std::string why = convert::cell_from_picture(bytes, pal, how, picture); !why.empty())
            return convert::fail(kProgram, convert::EXIT_DAMAGED,
                                 dos::printable(in) + " " + why + ", nothing written");
    } catch (const std::bad_alloc&) {
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             "no memory for " + dos::printable(in) + ", nothing written");
    }
    sprite::Frame frame = convert::bottom_centre(picture.cell);
    if (at != nullptr) {
        frame.insert_x = at->insert_x, frame.insert_y = at->insert_y;
        if (picture.has_insert) frame.flip = picture.frame.flip;
    } else if (picture.has_insert) {
        frame = picture.frame;
    }
    if (picture.bad_insert)
        convert::warn(kProgram, dos::printable(in) + "'s " + convert::kInsertKeyword +
                                    " chunk is not \"X Y FLIP\": it is not used");
    const std::vector<std::uint8_t> fme = sprite::encode_fme(frame, picture.cell);
    return convert::write_result(kProgram, out, fme);
}

int usage() {
    std::fprintf(stderr,
                 "Usage is fmein [--dither] in.png palette.pal frame.fme [x y]\n"
                 "         fmein [--dither] picturedir palette.pal outdir\n");
    return convert::EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (!convert::arguments(kProgram, argc, argv, args)) return usage();
    colour::Conversion how;
    how.dither = convert::take_option(args, "--dither");
    how.zero_is_transparent = true;
    if (args.size() != 3 && args.size() != 5) return usage();
    sprite::Frame at;
    if (args.size() == 5 &&
        (!convert::parse_int(args[3], at.insert_x) || !convert::parse_int(args[4], at.insert_y)))
        return usage();
    how.weights = colour::read_weights(convert::kIni);
    texture::Palette pal;
    if (!convert::read_palette(kProgram, args[1], pal)) return convert::EXIT_UNREADABLE;
    if (dos::is_directory(args[0])) {
        if (args.size() == 5) return usage();
        return convert::batch(
            kProgram, args[0], args[2], {".png", ".bmp"},
            [](std::string_view name) { return convert::with_extension(name, "fme"); },
            [&](const std::string& in, const std::string& out) {
                return convert_one(in, pal, how, out, nullptr);
            });
    }
    return convert_one(args[0], pal, how, args[2], args.size() == 5 ? &at : nullptr);
}
