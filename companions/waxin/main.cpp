// waxin [--dither] DIR/sprite.txt PALETTE.PAL SPRITE.WAX: a WAX sprite from
// its description (convert/sprite_text.hpp) and the pictures it names in
// its directory, each matched as fmein matches one; identical cells,
// frames and sequences are stored once. A directory holding a sprite.txt
// stands for it; another directory converts each of its subdirectories
// holding a sprite.txt into OUT/NAME.wax.
// Exit codes: 0 done, 1 usage, 2 an input cannot be read, 3 a damaged
// description or picture (nothing written; in a batch, any sprite failed),
// 4 cannot write.
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "convert/cells.hpp"
#include "convert/files.hpp"
#include "convert/sprite_text.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "sprite/write.hpp"

namespace {

// Builds WAX sprites from text descriptions and the pictures they name, one sprite or a directory
// of them. main settles the options, palette and mode, then calls convert_one for each
// description. convert_one walks actions, views and frames in order and asks a Builder for the
// index of each cell, frame and sequence, from the smallest part up, as each level refers to the
// one below by index. The finished sprite is encoded in memory and only then written, so a failure
// in reading or building leaves no output.
constexpr const char* kProgram = "waxin";

// The directory part of a path, "" for a name alone.
std::string directory_of(const std::string& path) {
    // Both kinds of slash count, and the last one is kept so that a picture's name can be appended
    // directly: "a/b/sprite.txt" gives "a/b/".
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Gathers the parts of one sprite, giving each distinct part an index into the matching vector of
// wax. Each map remembers the index given to a content, and entries are only ever appended, so an
// index once returned stays valid. The palette and conversion are held by reference and must
// outlive the Builder.
class Builder {
  public:
    Builder(const texture::Palette& pal, const colour::Conversion& how, std::string dir)
        : pal_(pal), how_(how), dir_(std::move(dir)) {}

    // The cell of a picture, read once; code set on failure.
    int cell(const std::string& picture, int& code) {
        // A name seen before is answered without reading the file again, so a picture used by many
        // frames is converted once and counted once towards the pixel limit.
        if (const auto it = by_name_.find(picture); it != by_name_.end()) return it->second;
        const std::string path = dir_ + picture;
        std::vector<std::uint8_t> bytes;
        if (!convert::read_input(kProgram, path, bytes)) return code = convert::EXIT_UNREADABLE, -1;
        convert::CellPicture p;
        if (std::string why = convert::cell_from_picture(bytes, pal_, how_, p); !why.empty()) {
            code = convert::fail(kProgram, convert::EXIT_DAMAGED, dos::printable(path) + " " + why);
            return -1;
        }
        // The count comes before the search for an identical cell, so two equal pictures under
        // different names both count. Widening the width first keeps the product from overflowing
        // an int.
        pixels_ += static_cast<long long>(p.cell.width) * p.cell.height;
        if (pixels_ > sprite::kMaxSpritePixels) {
            code = convert::fail(kProgram, convert::EXIT_DAMAGED,
                                 "the pictures hold more than the 67108864 pixels of a sprite");
            return -1;
        }
        // The size belongs in the key, since a 2 x 8 and a 4 x 4 picture can hold the same 16
        // bytes. The key takes a copy of the pixels because the cell itself is moved into wax
        // below.
        auto key = std::tuple{p.cell.width, p.cell.height, p.cell.pixels};
        // The index offered is the present size of the vector, which is where a fresh cell lands;
        // when the content is already known, the stored index is kept and nothing is added.
        const auto [it, fresh] =
            by_content_.try_emplace(std::move(key), static_cast<int>(wax.cells.size()));
        if (fresh) wax.cells.push_back(std::move(p.cell));
        // Duplicates are recorded by name too, pointing at the first cell with that content.
        by_name_[picture] = it->second;
        return it->second;
    }

    // The same cell with another insertion point or flip is a frame of its own.
    int frame(const sprite::Frame& f) {
        const auto [it, fresh] =
            frames_.try_emplace(std::tuple{f.cell, f.insert_x, f.insert_y, f.flip},
                                static_cast<int>(wax.frames.size()));
        if (fresh) wax.frames.push_back(f);
        return it->second;
    }

    // Equal frames already share an index, so comparing the lists of indexes compares the
    // sequences' content.
    int sequence(const std::vector<int>& frames) {
        const auto [it, fresh] =
            sequences_.try_emplace(frames, static_cast<int>(wax.sequences.size()));
        if (fresh) wax.sequences.push_back(frames);
        return it->second;
    }

    sprite::Wax wax;

  private:
    const texture::Palette& pal_;
    const colour::Conversion& how_;
    std::string dir_;
    long long pixels_ = 0;
    std::map<std::string, int> by_name_;
    std::map<std::tuple<int, int, std::vector<std::uint8_t>>, int> by_content_;
    std::map<std::tuple<int, int, int, bool>, int> frames_;
    std::map<std::vector<int>, int> sequences_;
};

int convert_one(const std::string& in, const texture::Palette& pal, const colour::Conversion& how,
                const std::string& out) {
    std::vector<std::uint8_t> bytes;
    if (!convert::read_input(kProgram, in, bytes, convert::kMaxSpriteText + 1))
        return convert::EXIT_UNREADABLE;
    convert::SpriteText text;
    if (std::string why = convert::read_sprite_text(bytes, text); !why.empty())
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(in) + " " + why + ", nothing written");
    Builder b(pal, how, directory_of(in));
    // Running out of memory while the parts are gathered becomes an ordinary failure of this
    // sprite, so a batch can go on to the next.
    try {
        for (const convert::ActionLines& lines : text.actions) {
            sprite::Action action{lines.world_width, lines.world_height, lines.frame_rate, {}};
            for (const convert::ViewLines& view : lines.views) {
                if (view.same_view >= 0) {
                    // A view may repeat one of the action still being built, which is not yet in
                    // wax.actions. With two actions stored, same_action 2 means the local action,
                    // while 0 or 1 means a stored one. The view named must already have been
                    // added, as its sequence index is copied.
                    const auto& same = view.same_action == static_cast<int>(b.wax.actions.size())
                                           ? action
                                           : b.wax.actions[view.same_action];
                    action.views.push_back(same.views[view.same_view]);
                    continue;
                }
                std::vector<int> frames;
                for (const convert::FrameLine& f : view.frames) {
                    int code = 0;
                    const int cell = b.cell(f.picture, code);
                    // The Builder has already reported the reason, so only the exit code is passed
                    // on.
                    if (cell < 0) return code;
                    frames.push_back(b.frame({f.insert_x, f.insert_y, f.flip, cell}));
                }
                action.views.push_back(b.sequence(frames));
            }
            b.wax.actions.push_back(std::move(action));
        }
    } catch (const std::bad_alloc&) {
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             "no memory for " + dos::printable(in) + ", nothing written");
    }
    const std::vector<std::uint8_t> wax = sprite::encode_wax(b.wax, text.header);
    // An empty result is how the encoder refuses a sprite.
    if (wax.empty())
        return convert::fail(kProgram, convert::EXIT_DAMAGED,
                             dos::printable(in) + " makes a sprite larger than a WAX holds");
    return convert::write_result(kProgram, out, wax);
}

int usage() {
    std::fprintf(stderr,
                 "Usage is waxin [--dither] dir/sprite.txt palette.pal sprite.wax\n"
                 "         waxin [--dither] dir palette.pal outdir\n");
    return convert::EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (!convert::arguments(kProgram, argc, argv, args)) return usage();
    colour::Conversion how;
    how.dither = convert::take_option(args, "--dither");
    how.zero_is_transparent = true;
    // Counted after --dither has been looked for, since the three paths must remain whether or not
    // it was given.
    if (args.size() != 3) return usage();
    how.weights = colour::read_weights(convert::kIni);
    texture::Palette pal;
    // Read once and shared by every sprite of a batch.
    if (!convert::read_palette(kProgram, args[1], pal)) return convert::EXIT_UNREADABLE;
    // A path that does not exist also goes this way, and convert_one then reports it as
    // unreadable.
    if (!dos::is_directory(args[0])) return convert_one(args[0], pal, how, args[2]);
    // A sprite's own directory stands for its sprite.txt.
    if (const std::string text = convert::join(args[0], "sprite.txt"); dos::is_regular_file(text))
        return convert_one(text, pal, how, args[2]);
    // A directory of sprites, one subdirectory each.
    if (!dos::make_directory(args[2]))
        return convert::fail(kProgram, convert::EXIT_CANNOT_WRITE,
                             "cannot make the directory " + dos::printable(args[2]));
    int done = 0, failed = 0;
    for (const std::string& name : dos::list_dir(args[0])) {
        const std::string sub = convert::join(args[0], name);
        const std::string text = convert::join(sub, "sprite.txt");
        // Entries without a sprite.txt are passed over silently and enter neither count.
        if (!dos::is_directory(sub) || !dos::is_regular_file(text)) continue;
        // The directory's name becomes the output file's name, so one that is not plain is refused
        // and counted as failed. The 0 given to fail has no effect on the exit code, as its result
        // is not used.
        if (!convert::is_plain_name(name)) {
            convert::fail(kProgram, 0,
                          dos::printable(name) + " has a name a batch does not take, skipped");
            ++failed;
            continue;
        }
        // A failed sprite does not stop the batch. Its own exit code is reduced to a count, so any
        // failure ends in EXIT_DAMAGED, while a directory with no sprites at all ends in 0.
        if (convert_one(text, pal, how,
                        convert::join(args[2], convert::with_extension(name, "wax"))) == 0)
            ++done;
        else
            ++failed;
    }
    std::printf("%s: %d converted, %d failed\n", kProgram, done, failed);
    return failed ? convert::EXIT_DAMAGED : 0;
}
