// The sample's game data other than pictures: the level list, the message
// file, the levels' text files, objects, frames, sprites and sounds.
#pragma once

#include <string>
#include <vector>

#include "tools/mkdemo/art.hpp"

namespace mkdemo {

struct Level {
    std::string name;  // base name, at most 8 characters
    std::string title;
    bool has_cmp;                                  // one level comes without a light table
    int columns, rows, upper_columns, upper_rows;  // its rooms on the two floors
};
const std::vector<Level>& levels();

// The entries of each archive, in directory order.
std::vector<NamedFile> dark_entries();
std::vector<NamedFile> sprite_entries();
std::vector<NamedFile> sound_entries();

// A pilot file for the patcher: 1068 bytes of a plausible pilot record.
Bytes make_pilot_file();

}  // namespace mkdemo
