// The checks of a level: what the game would trip over (errors) and what is
// likely a slip (warnings), each with the file and line that hold it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "level/model.hpp"

namespace level {

struct Finding {
    File file = kLevFile;
    long line = 0;
    bool error = true;
    std::string text;
    // What the finding is about, for jumping to it: a sector (and wall or
    // vertex), an object, or nothing (-1).
    int sector = -1, wall = -1, vertex = -1, object = -1;
    // A safe fix, when there is one: the wall paired with wall `mirror` of
    // the sector it adjoins (that wall lies on it, the other way round), or
    // TEXTURES entry `texture`, which no surface uses, taken out.
    enum Fix { kNoFix, kPairMirror, kDropTexture } fix = kNoFix;
    int mirror = -1, texture = -1;
};

struct CheckSettings {
    // True when a texture of that name can be found (textures directory,
    // textures.gob); null: textures are not looked for.
    std::function<bool(const std::string&)> texture_exists;
    // Above this many pairs of walls tested for crossings in one level the
    // rest are not tested (a warning says so): the test of a sector costs
    // the square of its walls.
    long crossing_budget = 20'000'000;
};

// The findings, sorted by file (LEV, O, INF) and line.
std::vector<Finding> check_level(const Model& m, const CheckSettings& settings);

}  // namespace level
