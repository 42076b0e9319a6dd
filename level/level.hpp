// Levels of the game, read from the bytes of their text files: the geometry
// of a .LEV (sectors, their vertices and walls, layers, textures) and the
// objects of a .O (class, list entry, position, logic).
//
// Lines may have any length and end in LF or CR LF; `#` starts a comment;
// keys not used here are skipped. Counts in the files are not trusted: lists
// hold what the lines give. A line that cannot be used (a field missing or
// not a number, a coordinate beyond kMaxCoordinate, a vertex or sector index
// out of range) is left out and counted in `damaged`; the rest is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace level {

using Bytes = std::span<const std::uint8_t>;

// Coordinates beyond this are taken as damage (the game's maps are a few
// thousand units across).
constexpr double kMaxCoordinate = 1e6;

struct Vertex {
    double x = 0;
    double z = 0;
};

struct Wall {
    int left = -1;  // indices into the sector's vertices, both valid
    int right = -1;
    int adjoin = -1;  // a valid sector index, or -1 for a solid wall
    int mirror = -1;
};

struct Sector {
    std::string name;
    int ambient = 0;
    int floor_texture = -1;  // indices into Lev::textures, or -1
    int ceiling_texture = -1;
    double floor_altitude = 0;
    double ceiling_altitude = 0;
    int layer = 0;
    std::vector<Vertex> vertices;
    std::vector<Wall> walls;
};

struct Lev {
    std::string name;
    std::string palette;
    std::vector<std::string> textures;
    std::vector<Sector> sectors;
    long damaged = 0;  // lines left out

    // The texture's name, or "none" for an index outside the list.
    std::string texture_name(int index) const;
};

Lev read_lev(Bytes file);

struct Object {
    std::string class_name;  // as written: 3D, SPRITE, FRAME, SPIRIT, SAFE, SOUND...
    int data = -1;
    double x = 0, y = 0, z = 0;
    double yaw = 0;
    int difficulty = 0;
    std::vector<std::string> logic;  // the lines between SEQ and SEQEND
};

struct Objects {
    std::string name;
    std::vector<std::string> pods, sprites, frames, sounds;
    std::vector<Object> objects;
    long damaged = 0;

    // The file an object's DATA names in its class's list, or "".
    std::string file_of(const Object& o) const;
};

Objects read_objects(Bytes file);

// Calls take(words) for each line with words: comments, blanks and line
// ends taken off. One line is held at a time.
void each_line(Bytes file, const std::function<void(const std::vector<std::string>&)>& take);

}  // namespace level
