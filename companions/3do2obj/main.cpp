// 3do2obj OBJECT.3DO OUT.OBJ [PALETTE.PAL]: exports a 3D object to
// Wavefront OBJ with its MTL beside it: one group an object, a material a
// palette colour and a texture, textures written as PNG pictures beside the
// OBJ, Y turned up by half a turn about X.
// Exit codes: 0 done, 10 usage, 20 an input cannot be read, 30 an output
// cannot be written, 40 the object is damaged.
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/export.hpp"
#include "model/model.hpp"
#include "model/obj.hpp"
#include "platform/dos/dos.hpp"

namespace {

constexpr long kMaxInputBytes = 16L << 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || companions::refuses_dash("3do2obj", argc, argv)) {
        std::fprintf(stderr, "Usage is 3do2obj object.3do out.obj [palette.pal]\n");
        return 10;
    }
    const std::string in = argv[1], out = argv[2];
    std::vector<std::uint8_t> bytes;
    if (!dos::read_whole_file(in, bytes, kMaxInputBytes)) {
        std::fprintf(stderr, "3do2obj: cannot read %s\n", dos::printable(in).c_str());
        return 20;
    }
    model::Model m;
    if (std::string why = model::read_3do(bytes, m); !why.empty()) {
        std::fprintf(stderr, "3do2obj: %s: %s\n", dos::printable(in).c_str(), why.c_str());
        return 40;
    }
    bytes.clear();
    const std::string dir = model::directory_of(in);
    const texture::Palette palette =
        companions::find_palette("3do2obj", argc == 4 ? argv[3] : "", m.palette, dir);
    companions::Textures textures("3do2obj", dir, model::directory_of(out), palette);

    model::Mesh mesh;
    for (std::size_t n = 0; n < m.objects.size(); ++n) {
        const model::Object& o = m.objects[n];
        const int base = static_cast<int>(mesh.vertices.size());
        const int uv_base = static_cast<int>(mesh.uvs.size());
        // Y grows downwards in the game: up in the OBJ, by half a turn about
        // X (Z negated), so that nothing is mirrored and each face
        // keeps its corners' order and its facing.
        for (const model::Vec3& v : o.vertices) mesh.vertices.push_back({v.x, -v.y, -v.z});
        mesh.uvs.insert(mesh.uvs.end(), o.uvs.begin(), o.uvs.end());
        model::Group g;
        g.name = o.name.empty() ? "object_" + std::to_string(n) : o.name;
        for (const model::Polygon& p : o.polygons) {
            model::Face f;
            f.material = -1;
            if (p.textured() && p.has_uv && o.texture >= 0)
                f.material =
                    textures.material(mesh, m.textures[static_cast<std::size_t>(o.texture)]);
            const bool textured = f.material >= 0;
            if (!textured)
                f.material = mesh.material(model::colour_material(palette, p.colour).name, [&] {
                    return model::colour_material(palette, p.colour);
                });
            for (int k = 0; k < p.corners; ++k) {
                f.v.push_back(base + p.vertex[static_cast<std::size_t>(k)]);
                if (textured) f.vt.push_back(uv_base + p.uv[static_cast<std::size_t>(k)]);
            }
            g.faces.push_back(std::move(f));
        }
        mesh.groups.push_back(std::move(g));
    }
    if (textures.failed() || !companions::write_obj("3do2obj", out, mesh)) return 30;
    std::printf("%s -> %s (%zu objects, %zu vertices, %zu polygons, %zu materials)\n",
                dos::printable(in).c_str(), dos::printable(out).c_str(), m.objects.size(),
                m.vertex_count(), m.polygon_count(), mesh.materials.size());
    return 0;
}
