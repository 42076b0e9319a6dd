// 3D objects of the game (.3DO, text), read from the bytes of their files:
// objects of vertices and of triangles and quads coloured by palette index
// or filled with the object's texture. Every count and index is checked: a
// file the reader takes can be drawn and exported without a further check.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace model {

using Bytes = std::span<const std::uint8_t>;

// Coordinates beyond this are damage (the game's objects span some hundred units).
constexpr double kMaxCoordinate = 1e6;
// A stated count beyond this is damage.
constexpr long kMaxCount = 1L << 20;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

enum class Fill { Flat, Vertex, Gouraud, Texture, Gourtex, Plane };

struct Polygon {
    int corners = 3;              // 3 or 4
    std::array<int, 4> vertex{};  // indices into the object's vertices
    int colour = 0;               // palette index 0 to 255
    Fill fill = Fill::Flat;
    bool has_uv = false;      // texture vertices given for each corner
    std::array<int, 4> uv{};  // indices into the object's texture vertices

    bool textured() const { return fill == Fill::Texture || fill == Fill::Gourtex; }
};

struct Object {
    std::string name;
    int texture = -1;  // index into Model::textures, or -1
    std::vector<Vec3> vertices;
    std::vector<Polygon> polygons;  // the triangles, then the quads
    std::vector<std::array<double, 2>> uvs;
};

struct Model {
    std::string name;
    std::string palette;
    std::vector<std::string> textures;
    std::vector<Object> objects;

    std::size_t vertex_count() const;
    std::size_t polygon_count() const;
};

// Reads a whole .3DO. An empty string, or what is wrong (a count beyond
// kMaxCount or the file's size, a polygon naming a vertex the object does
// not have, a colour beyond 255, a number that is none or too large).
std::string read_3do(Bytes file, Model& out);

// A texture's first image: W x H palette indices stored as a BM stores them,
// column by column from the left, each column bottom row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t at(int x, int y_from_bottom) const {
        return pixels[static_cast<std::size_t>(x) * height + y_from_bottom];
    }
};

// Reads a BM texture (simple, compressed, or the first cell of a multiple
// one) of at most 1024 x 1024 pixels. False when it cannot be read or is
// damaged.
bool read_bm(const std::string& name, Image& out);

// The texture file `name` (as a list names it) looked for in `dir` (the
// object's or level's directory, "" for the current one) and then in
// `textures\` of the current directory, BRELK's textures directory. The
// name found, or "".
std::string find_texture(const std::string& name, const std::string& dir);

// The directory part of a file name ("dark\" of "dark\crate.3do"), or "".
std::string directory_of(const std::string& name);

}  // namespace model
