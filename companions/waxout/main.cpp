// waxout SPRITE.WAX PALETTE.PAL DIR: each distinct cell of a sprite as a PNG
// (as fmeout writes one), cell000.png, cell001.png, ..., and DIR/sprite.txt
// describing the sprite (convert/sprite_text.hpp), views the WAX shares
// written as SAME. waxout --gif SPRITE.WAX PALETTE.PAL OUT.gif [ACTION
// [VIEW]]: one view of one action (0 and 0 by default) as an animated GIF.
// A directory for SPRITE converts each .wax file in it into OUT/NAME.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a damaged
// sprite (nothing written; in a batch, any file failed), 4 cannot write.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "companions/waxout/gif.hpp"
#include "convert/cells.hpp"
#include "convert/files.hpp"
#include "convert/sprite_text.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr const char* kProgram = "waxout";

bool read_sprite(const std::string& in, sprite::Wax& wax, sprite::WaxHeader& header, int& code) {
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, in, bytes)) return code = convert::EXIT_UNREADABLE, false;
    if (std::string why = sprite::read_wax(bytes, wax); !why.empty()) {
        code = convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(in) + " is not a sprite: " + why + ", nothing written");
        return false;
    }
    header = sprite::read_wax_header(bytes);
    return true;
}

std::string cell_name(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "cell%03d.png", index);
    return name;
}

int convert_one(const std::string& in, const texture::Palette& pal, const std::string& dir) {
    sprite::Wax wax;
    sprite::WaxHeader header;
    int code = 0;
    if (!read_sprite(in, wax, header, code)) return code;
    if (!dos::make_directory(dir))
        return convert::fail(kProgram, convert::EXIT_CANNOT_WRITE,
                             "cannot make the directory " + dos::printable(dir));
    // Each cell once, with the insertion point of the first frame that shows it.
    std::vector<bool> written(wax.cells.size(), false);
    for (const sprite::Frame& f : wax.frames) {
        if (written[f.cell]) continue;
        written[f.cell] = true;
        const std::string name = convert::join(dir, cell_name(f.cell));
        const auto png = convert::cell_png(wax.cells[f.cell], f, pal);
        if (int code = convert::write_result(kProgram, name, png)) return code;
    }
    convert::SpriteText text;
    text.header = header;
    // The first view of each sequence, for SAME.
    std::map<int, std::pair<int, int>> first_view;
    for (std::size_t a = 0; a < wax.actions.size(); ++a) {
        const sprite::Action& action = wax.actions[a];
        convert::ActionLines lines{action.world_width, action.world_height, action.frame_rate, {}};
        for (std::size_t v = 0; v < action.views.size(); ++v) {
            convert::ViewLines view;
            const auto [it, fresh] = first_view.try_emplace(
                action.views[v], std::pair{static_cast<int>(a), static_cast<int>(v)});
            if (!fresh) {
                view.same_action = it->second.first;
                view.same_view = it->second.second;
            } else {
                for (int f : wax.sequences[action.views[v]]) {
                    const sprite::Frame& frame = wax.frames[f];
                    view.frames.push_back(
                        {cell_name(frame.cell), frame.insert_x, frame.insert_y, frame.flip});
                }
            }
            lines.views.push_back(std::move(view));
        }
        text.actions.push_back(std::move(lines));
    }
    const std::string described = convert::write_sprite_text(text);
    const std::string name = convert::join(dir, "sprite.txt");
    return convert::write_result(
        kProgram, name,
        {reinterpret_cast<const std::uint8_t*>(described.data()), described.size()});
}

int gif(const std::string& in, const texture::Palette& pal, const std::string& out, int action,
        int view) {
    sprite::Wax wax;
    sprite::WaxHeader header;
    int code = 0;
    if (!read_sprite(in, wax, header, code)) return code;
    std::vector<std::uint8_t> bytes;
    if (std::string why = waxout::view_gif(wax, action, view, pal, bytes); !why.empty())
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(in) + ": " + why + ", nothing written");
    return convert::write_result(kProgram, out, bytes);
}

int usage() {
    std::fprintf(stderr,
                 "Usage is waxout sprite.wax palette.pal outdir\n"
                 "         waxout spritedir palette.pal outdir\n"
                 "         waxout --gif sprite.wax palette.pal out.gif [action [view]]\n");
    return convert::EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (!convert::arguments(kProgram, argc, argv, args)) return usage();
    const bool as_gif = convert::take_option(args, "--gif");
    int action = 0, view = 0;
    if (as_gif) {
        if (args.size() < 3 || args.size() > 5) return usage();
        if (args.size() >= 4 && !convert::parse_int(args[3], action)) return usage();
        if (args.size() == 5 && !convert::parse_int(args[4], view)) return usage();
    } else if (args.size() != 3) {
        return usage();
    }
    texture::Palette pal;
    if (!convert::read_palette(kProgram, args[1], pal)) return convert::EXIT_UNREADABLE;
    if (as_gif) return gif(args[0], pal, args[2], action, view);
    if (dos::is_directory(args[0]))
        return convert::batch(
            kProgram, args[0], args[2], {".wax"},
            [](std::string_view name) { return std::string(convert::stem(name)); },
            [&](const std::string& in, const std::string& out) {
                return convert_one(in, pal, out);
            });
    return convert_one(args[0], pal, args[2]);
}
