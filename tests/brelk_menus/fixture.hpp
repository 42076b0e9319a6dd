// A BRELK directory with a small game installation for running the built
// brelk through the levels, viewer, text and palette menus:
//
//   root/brelk    BRELK's directory: BRELK.INI, links to brelk and the
//                 companions it runs, stand-ins for the user's programs,
//                 the working directories (temp, dark, textures, sprites,
//                 sounds, brqtest, brqplus)
//   root/c/DARK   the game's installation, C:\DARK ([DOS-DRIVES] C=../c),
//                 its four archives and a stand-in for the game
//
// The stand-ins append "name|cwd|args..." to root/record.txt.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/installation.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace menus_test {

namespace fs = std::filesystem;

using Entries = test::GobEntries;
using test::Bytes, test::pattern, test::read_gob, test::read_png, test::shows_text, test::write_gob;

// The 640 x 480 menu geometry: the box's left edge and the text origin.
constexpr int X0 = 160;
constexpr int OUT_X = 208;
constexpr int OUT_Y = 140;
// The default menu colours.
constexpr int MENU_FORE = 15, MENU_BACK = 14, MENU_DIR = 10;

Bytes text(const std::string& s);
// A palette file: 256 triples of 6-bit components that differ with seed.
Bytes palette(unsigned seed);
// A simple uncompressed BM texture of w x h pixels.
Bytes simple_bm(int w, int h, unsigned seed);

// The level OUTPOST's six files as dark.gob holds them.
Entries outpost_entries();

// One run of a stand-in: its name, its directory and its arguments.
struct Record {
    std::string name;
    std::string cwd;
    std::vector<std::string> args;
    // Argument i as an absolute path (arguments may come relative to cwd).
    std::string path(std::size_t i) const;
};

// A 640 x 480 headless screen of this process, started once; false when
// graphics do not start.
bool headless_screen();
// That screen's colour numbers now (no palette).
test::Image screen_now();

// True when the rectangle holds colour c only.
bool all_colour(const test::Image& shot, int left, int top, int right, int bottom, int c);

class Brelk : public test::Installation {
  public:
    Brelk();

    // Runs brelk through its link in BRELK's directory with a key script,
    // with a fresh record.
    test::RunResult run(const std::string& keys) const;

    std::vector<Record> records() const;
    // The screenshot taken before the script's key number n (from 0) was read.
    std::optional<test::Image> shot_before(std::size_t n) const;
};

// The lines of `lines` from the first that equals `first`, at most n of them.
std::vector<std::string> lines_from(const std::vector<std::string>& lines, const std::string& first,
                                    std::size_t n);

}  // namespace menus_test
