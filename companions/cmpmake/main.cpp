// cmpmake [--template OLD.CMP] PALETTE.PAL NAME.CMP: a colour map from a
// palette (convert/colour_map.hpp), the 128-byte tail from the template or
// a linear ramp. A directory for the palette converts each .pal file in it
// into the directory NAME, NAME.pal to NAME.cmp, --template then naming a
// directory of templates of those names (used where there is one).
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a template that
// is no colour map (nothing written; in a batch, any failed), 4 cannot write.
#include <cstdio>
#include <string>
#include <vector>

#include "colour/convert.hpp"
#include "convert/colour_map.hpp"
#include "convert/files.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "cmpmake";

int make_one(const std::string& in, const std::string& templ, const colour::Weights& weights,
             const std::string& out) {
    texture::Palette pal;
    if (!convert::read_palette(kProgram, in, pal)) return convert::EXIT_UNREADABLE;
    convert::ColourMap map = convert::make_colour_map(pal, weights);
    if (!templ.empty()) {
        std::vector<std::uint8_t> t;
        if (!convert::read_input(kProgram, templ, t)) return convert::EXIT_UNREADABLE;
        if (t.size() != convert::kCmpSize)
            return convert::fail(kProgram, convert::EXIT_DAMAGED,
                                 dos::printable(templ) + " is " + std::to_string(t.size()) +
                                     " bytes long, not the 8320 of a colour map, nothing written");
        std::copy(t.begin() + convert::kCmpTables, t.end(), map.begin() + convert::kCmpTables);
    }
    return convert::write_result(kProgram, out, map);
}

int usage() {
    std::fprintf(stderr,
                 "Usage is cmpmake [--template old.cmp] palette.pal name.cmp\n"
                 "         cmpmake [--template templatedir] paldir outdir\n");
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
    const colour::Weights weights = colour::read_weights(convert::kIni);
    if (dos::is_directory(args[0])) {
        if (!templ.empty() && !dos::is_directory(templ)) return usage();
        return convert::batch(
            kProgram, args[0], args[1], {".pal"},
            [](std::string_view name) { return convert::with_extension(name, "cmp"); },
            [&](const std::string& in, const std::string& out) {
                std::string t;
                if (!templ.empty()) {
                    t = convert::join(templ, convert::base_name(out));
                    if (!dos::is_regular_file(t)) t.clear();
                }
                return make_one(in, t, weights, out);
            });
    }
    return make_one(args[0], templ, weights, args[1]);
}
