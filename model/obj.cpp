// OBJ and MTL text.
#include "model/obj.hpp"

#include <cstdio>

namespace model {
namespace {

// Formats with fewer than three conversions may be passed too: printf ignores surplus arguments,
// which is how the two-number vt line is written with a 0 as its third.
void add(std::string& s, const char* format, double a, double b, double c) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b, c);
    s += line;
}

}  // namespace

// Characters are replaced one for one, so "dark crate" becomes "dark_crate".
std::string obj_name(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        out += keep ? c : '_';
    }
    return out.empty() ? "unnamed" : out;
}

Material colour_material(const texture::Palette& palette, int index) {
    Material m;
    char name[16];
    // The mask wraps the index to 0 to 255, for the name and the palette entry alike: 300 gives
    // "colour_044".
    std::snprintf(name, sizeof name, "colour_%03d", index & 0xff);
    m.name = name;
    const texture::PAL_ENTRY& e = palette[static_cast<std::size_t>(index & 0xff)];
    m.red = (e.red & 63) / 63.0, m.green = (e.green & 63) / 63.0, m.blue = (e.blue & 63) / 63.0;
    return m;
}

std::string obj_text(const Mesh& mesh, const std::string& mtl_file) {
    std::string s = "# Exported by BRELK for Linux\nmtllib " + mtl_file + "\n";
    // Ten digits keep every coordinate of the game's files (at most 1e6,
    // written with two decimals) as it was; adding 0 writes a turned 0 as 0, not -0.
    for (const Vec3& v : mesh.vertices)
        add(s, "v %.10g %.10g %.10g\n", v.x + 0.0, v.y + 0.0, v.z + 0.0);
    for (const auto& t : mesh.uvs) add(s, "vt %.10g %.10g\n", t[0] + 0.0, t[1] + 0.0, 0);
    for (const Group& g : mesh.groups) {
        s += "g " + obj_name(g.name) + "\n";
        // Reset for each group, so the first face of a group names its material even when the
        // group before ended with the same one. After that a usemtl line is written only on a
        // change. Face::material must be a valid index into mesh.materials.
        int material = -1;
        for (const Face& f : g.faces) {
            if (f.material != material) {
                material = f.material;
                s += "usemtl " + mesh.materials[static_cast<std::size_t>(material)].name + "\n";
            }
            s += "f";
            for (std::size_t k = 0; k < f.v.size(); ++k) {
                // OBJ counts from 1. Corners 0, 1, 2 with texture vertices 4, 5, 6 give "f 1/5 2/6
                // 3/7"; with an empty vt they give "f 1 2 3".
                s += " " + std::to_string(f.v[k] + 1);
                if (k < f.vt.size()) s += "/" + std::to_string(f.vt[k] + 1);
            }
            s += "\n";
        }
    }
    return s;
}

std::string mtl_text(const Mesh& mesh) {
    std::string s = "# Exported by BRELK for Linux\n";
    for (const Material& m : mesh.materials) {
        s += "newmtl " + m.name + "\n";
        add(s, "Kd %.4f %.4f %.4f\n", m.red, m.green, m.blue);
        add(s, "Ka %.4f %.4f %.4f\n", 0, 0, 0);
        s += "illum 1\n";
        if (!m.texture.empty()) s += "map_Kd " + m.texture + "\n";
        s += "\n";
    }
    return s;
}

std::string mtl_name(const std::string& obj) {
    // The last dot counts as the start of an extension only when no separator follows it:
    // "crate.obj" gives "crate.mtl", but "out.d/crate" gives "out.d/crate.mtl".
    const std::string::size_type cut = obj.find_last_of("./\\");
    const std::string base = cut != std::string::npos && obj[cut] == '.' ? obj.substr(0, cut) : obj;
    return base + ".mtl";
}

}  // namespace model
