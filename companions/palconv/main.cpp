// palconv [--to KIND] IN OUT: converts a palette between the game's PAL,
// GIMP's .gpl, JASC-PAL and a PNG of swatches, by position. The input's
// kind comes from its content (a PAL by its name or size); the output's
// from --to (pal, gpl, jasc, png) or its name (.pal a PAL, .gpl, .png).
// A directory IN converts each palette in it into the directory OUT
// (--to then required), keeping the names with the kind's extension.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a damaged
// input (nothing written; in a batch, any file failed), 4 cannot write.
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "convert/files.hpp"
#include "convert/palettes.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "palconv";

using convert::PaletteKind;

// Words match exactly, so "PNG" in capitals is refused. The comma sets kind before true is
// returned; on an unknown word kind keeps its old value.
bool kind_named(const std::string& word, PaletteKind& kind) {
    if (word == "pal") return kind = PaletteKind::Pal, true;
    if (word == "gpl") return kind = PaletteKind::Gpl, true;
    if (word == "jasc") return kind = PaletteKind::Jasc, true;
    if (word == "png") return kind = PaletteKind::Png, true;
    return false;
}

// No name yields Jasc: .pal is taken as the game's PAL, so a JASC output has to be asked for with
// --to jasc.
bool kind_of_name(std::string_view name, PaletteKind& kind) {
    if (convert::has_extension(name, ".gpl")) return kind = PaletteKind::Gpl, true;
    if (convert::has_extension(name, ".png")) return kind = PaletteKind::Png, true;
    if (convert::has_extension(name, ".pal")) return kind = PaletteKind::Pal, true;
    return false;
}

// Pal and Jasc share the default, as both are written under .pal.
const char* extension(PaletteKind kind) {
    switch (kind) {
        case PaletteKind::Gpl:
            return ".gpl";
        case PaletteKind::Png:
            return ".png";
        default:
            return ".pal";
    }
}

// Reading fills either pal (6 bits) or colours (8 bits), and the other is made only when the
// output needs it. PAL to PAL and GIMP to JASC therefore skip both depth conversions. The result
// is the exit code.
int convert_one(const std::string& in, const std::string& out, PaletteKind to) {
    const std::string shown = dos::printable(in);
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, in, bytes)) return convert::EXIT_UNREADABLE;
    PaletteKind from;
    // from has no value until palette_kind succeeds, so the switch below relies on this return.
    if (!convert::palette_kind(in, bytes, from))
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             shown + " is no palette (PAL, GIMP, JASC or PNG), nothing written");
    // A PAL stays in 6 bits; the others are 8-bit colours.
    texture::Palette pal{};
    std::vector<convert::Rgb8> colours;
    // Stays empty when the reading succeeds; the PAL case never sets it.
    std::string why;
    switch (from) {
        case PaletteKind::Pal:
            // A short file is still converted, because pal starts zeroed: 100 bytes fill entries 0
            // to 32 and the red of entry 33, and the rest stays 0.
            if (bytes.size() < texture::PAL_SIZE)
                convert::warn(kProgram, shown + " is " + std::to_string(bytes.size()) +
                                            " bytes long, less than 768: the entries past "
                                            "its end are black");
            // Three bytes an entry, in the order red, green, blue: byte 7 is the green of entry 2.
            // Bytes past PAL_SIZE are ignored.
            for (std::size_t i = 0; i < bytes.size() && i < texture::PAL_SIZE; ++i) {
                auto& e = pal[i / 3];
                (i % 3 == 0 ? e.red : i % 3 == 1 ? e.green : e.blue) = bytes[i];
            }
            break;
        case PaletteKind::Gpl:
            why = convert::read_gpl(bytes, colours);
            break;
        case PaletteKind::Jasc:
            why = convert::read_jasc(bytes, colours);
            break;
        case PaletteKind::Png:
            why = convert::read_palette_png(bytes, colours);
            break;
    }
    // Has to come before the conversion, since colours may be incomplete after a failed reading.
    if (!why.empty())
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             shown + " " + why + ", nothing written");
    if (from == PaletteKind::Pal && to != PaletteKind::Pal) {
        bool above63 = false;
        colours = convert::to_8_bits(pal, above63);
        if (above63)
            convert::warn(kProgram, shown +
                                        " has components above 63: they are written as the "
                                        "suite's screen shows them (their low 6 bits) and will "
                                        "not come back the same");
    } else if (from != PaletteKind::Pal && to == PaletteKind::Pal) {
        // 64 levels cannot hold 256 apart, so different 8-bit colours can become the same one
        // here.
        pal = convert::to_6_bits(colours);
    }
    std::vector<std::uint8_t> written;
    switch (to) {
        case PaletteKind::Pal: {
            const auto raw = texture::pal_bytes(pal);
            written.assign(raw.begin(), raw.end());
            break;
        }
        case PaletteKind::Gpl:
            // This format also gets a palette name, taken from the output's file name.
            written = convert::write_gpl(colours, convert::stem(convert::base_name(out)));
            break;
        case PaletteKind::Jasc:
            written = convert::write_jasc(colours);
            break;
        case PaletteKind::Png:
            written = convert::write_palette_png(colours);
            break;
    }
    return convert::write_result(kProgram, out, written);
}

int usage() {
    std::fprintf(stderr,
                 "Usage is palconv [--to pal|gpl|jasc|png] in out\n"
                 "         palconv --to pal|gpl|jasc|png indir outdir\n");
    return convert::EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    if (companions::refuses_dash(kProgram, argc, argv)) return usage();
    std::vector<std::string> args(argv + 1, argv + argc);
    bool to_given = false;
    // Only a starting value: --to or the output's name replaces it before a conversion uses it.
    PaletteKind to = PaletteKind::Pal;
    // --to is taken out wherever it stands, which leaves the two paths at 0 and 1.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--to") continue;
        // The bounds test comes first, so that args[i + 1] exists when it is read.
        if (i + 1 == args.size() || !kind_named(args[i + 1], to)) return usage();
        to_given = true;
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    // Catches unknown options and also a second --to, since the loop removes just the first.
    if (args.size() != 2 || args[0].starts_with("--") || args[1].starts_with("--")) return usage();
    if (dos::is_directory(args[0])) {
        if (!to_given) return usage();
        // The first function names each output, the second converts one file; both hold their own
        // copy of to.
        return convert::batch(
            kProgram, args[0], args[1], {".pal", ".gpl", ".png"},
            [to](std::string_view name) {
                return std::string(convert::stem(name)) + extension(to);
            },
            [to](const std::string& in, const std::string& out) {
                return convert_one(in, out, to);
            });
    }
    // A given --to wins over the name: with --to gpl, an output called x.png gets GIMP text.
    if (!to_given && !kind_of_name(args[1], to)) return usage();
    return convert_one(args[0], args[1], to);
}
