// Wavefront OBJ and MTL text for meshes exported from the game's objects
// and levels: vertices, texture vertices, materials and faces in groups.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "texture/pal.hpp"

namespace model {

struct Material {
    std::string name;
    double red = 1, green = 1, blue = 1;  // 0 to 1
    std::string texture;                  // the PNG file beside the MTL, or ""
};

struct Face {
    int material = 0;
    std::vector<int> v;   // 0-based vertex indices
    std::vector<int> vt;  // 0-based texture vertex indices, empty or one a corner
};

struct Group {
    std::string name;
    std::vector<Face> faces;
};

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<double, 2>> uvs;
    std::vector<Material> materials;
    std::vector<Group> groups;

    // The index of the material of that name, made by make() when missing.
    template <typename Make>
    int material(const std::string& name, Make make) {
        for (std::size_t i = 0; i < materials.size(); ++i)
            if (materials[i].name == name) return static_cast<int>(i);
        materials.push_back(make());
        materials.back().name = name;
        return static_cast<int>(materials.size() - 1);
    }
};

// A name OBJ takes as one word: characters other than letters, digits and
// - _ . become _ ; an empty name becomes "unnamed".
std::string obj_name(const std::string& name);

// The material of a palette colour: "colour_NNN" with the colour's red,
// green and blue (6-bit levels scaled to 0..1).
Material colour_material(const texture::Palette& palette, int index);

std::string obj_text(const Mesh& mesh, const std::string& mtl_file);
std::string mtl_text(const Mesh& mesh);

// The OBJ name's MTL file beside it (NAME.mtl for NAME.obj).
std::string mtl_name(const std::string& obj);

}  // namespace model
