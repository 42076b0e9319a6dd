// bmin [--dither] [--template OLD.BM] IN... PALETTE.PAL OUT.BM: a BM texture
// from pictures (PNG or BMP, any kind TEXIN reads), colours matched as TEXIN
// matches them or, with --dither, by error diffusion. One picture gives a
// simple BM as TEXIN writes it; several give a multiple BM of those cells in
// order. A name that does not exist stands for the cells TEXOUT writes for
// it: NAME.png for NAME-01.png, NAME-02.png, ..., another name for itself
// with its last two characters 01, 02, ... With --template the BM is the
// template's bytes with the pictures' pixels in place of its own.
// A directory for IN converts each picture in it into the directory OUT
// (NAME-NN.png cells together into NAME.BM), with --template naming a
// directory of templates of the same names.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a picture or
// template that cannot be used (nothing written; in a batch, any failed),
// 4 cannot write.
#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "colour/convert.hpp"
#include "convert/files.hpp"
#include "convert/textures.hpp"
#include "picture/picture.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "bmin";
// TEXOUT numbers BMP cells in two digits.
constexpr int kMaxNumberedCells = 99;
constexpr int kMaxPngCells = 32767;

// The cell names TEXOUT writes for name: k from 1 on while they exist.
std::vector<std::string> cell_names(const std::string& name) {
    std::vector<std::string> out;
    const bool png = convert::has_extension(name, ".png");
    if (!png && name.size() < 2) return out;
    for (int k = 1; k <= (png ? kMaxPngCells : kMaxNumberedCells); ++k) {
        char number[16];
        std::snprintf(number, sizeof number, png ? "-%2.2d" : "%2.2d", k);
        std::string cell =
            png ? name.substr(0, name.size() - 4) + number + name.substr(name.size() - 4)
                : name.substr(0, name.size() - 2) + number;
        if (!dos::is_regular_file(cell)) break;
        out.push_back(std::move(cell));
    }
    return out;
}

int picture_columns(const std::string& name, const texture::Palette& pal,
                    const colour::Conversion& how, convert::Columns& out) {
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, name, bytes, 512L << 20)) return convert::EXIT_UNREADABLE;
    picture::Picture p;
    if (std::string why = picture::decode(bytes, p); !why.empty())
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(name) + " " + why + ", nothing written");
    bytes = {};
    const std::vector<std::uint8_t> rows = colour::to_indices(p, pal, how);
    out = convert::columns_of(p.width, p.height, rows);
    return 0;
}

int convert_one(const std::vector<std::string>& inputs, const texture::Palette& pal,
                const colour::Conversion& how, const std::string& templ, const std::string& out) {
    std::vector<std::string> names;
    for (const std::string& in : inputs) {
        if (!dos::is_regular_file(in) && !dos::is_directory(in)) {
            std::vector<std::string> cells = cell_names(in);
            if (!cells.empty()) {
                names.insert(names.end(), cells.begin(), cells.end());
                continue;
            }
        }
        names.push_back(in);
    }
    std::vector<convert::Columns> pictures(names.size());
    try {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (int code = picture_columns(names[i], pal, how, pictures[i])) return code;
    } catch (const std::bad_alloc&) {
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             "no memory for the pictures, nothing written");
    }
    std::vector<std::uint8_t> bm;
    if (!templ.empty()) {
        std::vector<std::uint8_t> t;
        if (!convert::read_input(kProgram, templ, t)) return convert::EXIT_UNREADABLE;
        if (std::string why = convert::over_template(t, pictures, bm); !why.empty())
            return convert::fail(
                kProgram, convert::EXIT_DAMAGED,
                "the template " + dos::printable(templ) + " " + why + ", nothing written");
    } else if (pictures.size() == 1) {
        bm = convert::simple_bm(pictures[0]);
    } else {
        bm = convert::multiple_bm(pictures);
        if (bm.empty())
            return convert::fail(kProgram, convert::EXIT_DAMAGED,
                                 "a cell of more than 65535 pixels, or more than 32767 cells, "
                                 "nothing written");
    }
    return convert::write_result(kProgram, out, bm);
}

// The stem of a TEXOUT cell picture (NAME of NAME-01.png), or empty.
std::string cell_stem(const std::string& name) {
    if (!convert::has_extension(name, ".png")) return {};
    const std::string stem(convert::stem(name));
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string::npos || dash == 0 || stem.size() - dash < 3) return {};
    if (!std::all_of(stem.begin() + static_cast<long>(dash) + 1, stem.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return stem.substr(0, dash);
}

int batch(const std::string& in_dir, const texture::Palette& pal, const colour::Conversion& how,
          const std::string& templates, const std::string& out_dir) {
    if (!dos::make_directory(out_dir))
        return convert::fail(kProgram, convert::EXIT_CANNOT_WRITE,
                             "cannot make the directory " + dos::printable(out_dir));
    // Each output with its pictures, in order of their names.
    std::map<std::string, std::vector<std::string>> outputs;
    int done = 0, failed = 0;
    for (const std::string& name : dos::list_regular_files(in_dir)) {
        if (!convert::has_extension(name, ".png") && !convert::has_extension(name, ".bmp"))
            continue;
        const std::string stem = cell_stem(name);
        const std::string base = stem.empty() ? std::string(convert::stem(name)) : stem;
        outputs[convert::with_extension(base + ".x", "bm")].push_back(convert::join(in_dir, name));
    }
    for (const auto& [name, inputs] : outputs) {
        std::string templ;
        if (!templates.empty()) {
            templ = convert::join(templates, name);
            if (!dos::is_regular_file(templ)) templ.clear();
        }
        if (convert_one(inputs, pal, how, templ, convert::join(out_dir, name)) == 0)
            ++done;
        else
            ++failed;
    }
    std::printf("%s: %d converted, %d failed\n", kProgram, done, failed);
    return failed ? convert::EXIT_DAMAGED : 0;
}

int usage() {
    std::fprintf(
        stderr,
        "Usage is bmin [--dither] [--template old.bm] picture... palette.pal out.bm\n"
        "         bmin [--dither] [--template templatedir] picturedir palette.pal outdir\n");
    return convert::EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (!convert::arguments(kProgram, argc, argv, args)) return usage();
    colour::Conversion how;
    how.dither = convert::take_option(args, "--dither");
    std::string templ;
    if (const auto it = std::find(args.begin(), args.end(), "--template"); it != args.end()) {
        if (it + 1 == args.end()) return usage();
        templ = *(it + 1);
        args.erase(it, it + 2);
    }
    if (args.size() < 3 || std::any_of(args.begin(), args.end(),
                                       [](const std::string& a) { return a.starts_with("--"); }))
        return usage();
    how.weights = colour::read_weights(convert::kIni);
    texture::Palette pal;
    if (!convert::read_palette(kProgram, args[args.size() - 2], pal))
        return convert::EXIT_UNREADABLE;
    const std::string out = args.back();
    args.resize(args.size() - 2);
    if (args.size() == 1 && dos::is_directory(args[0])) {
        if (!templ.empty() && !dos::is_directory(templ)) return usage();
        return batch(args[0], pal, how, templ, out);
    }
    return convert_one(args, pal, how, templ, out);
}
