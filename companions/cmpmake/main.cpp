// cmpmake [--template OLD.CMP] PALETTE.PAL NAME.CMP: a colour map from a
// palette (convert/colour_map.hpp), the 128-byte tail from the template or
// a linear ramp. Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3
// a template that is no colour map (nothing written), 4 cannot write.
#include <cstdio>
#include <string>
#include <vector>

#include "colour/convert.hpp"
#include "convert/colour_map.hpp"
#include "convert/files.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "cmpmake";

int usage() {
    std::fprintf(stderr, "Usage is cmpmake [--template old.cmp] palette.pal name.cmp\n");
    return convert::EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (!convert::arguments(kProgram, argc, argv, args)) return usage();
    std::string templ;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--template") {
            if (i + 1 == args.size()) return usage();
            templ = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    if (args.size() != 2 || args[0].starts_with("--") || args[1].starts_with("--")) return usage();
    texture::Palette pal;
    if (!convert::read_palette(kProgram, args[0], pal)) return convert::EXIT_UNREADABLE;
    convert::ColourMap map = convert::make_colour_map(pal, colour::read_weights(convert::kIni));
    if (!templ.empty()) {
        std::vector<std::uint8_t> t;
        if (!convert::read_input(kProgram, templ, t)) return convert::EXIT_UNREADABLE;
        if (t.size() != convert::kCmpSize)
            return convert::fail(kProgram, convert::EXIT_DAMAGED,
                                 dos::printable(templ) + " is " + std::to_string(t.size()) +
                                     " bytes long, not the 8320 of a colour map, nothing written");
        std::copy(t.begin() + convert::kCmpTables, t.end(), map.begin() + convert::kCmpTables);
    }
    if (!convert::write_output(args[1], map))
        return convert::fail(kProgram, convert::EXIT_CANNOT_WRITE,
                             "cannot write " + dos::printable(args[1]));
    return 0;
}
