// 3D objects of any bytes: every polygon of an object the reader takes
// names vertices of its object, and its texture corners, when kept, name
// texture vertices of it.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    model::Model m;
    if (!model::read_3do(model::Bytes(data, size), m).empty()) return 0;
    for (const model::Object& o : m.objects) {
        if (o.texture < -1 || o.texture >= static_cast<int>(m.textures.size())) std::abort();
        for (const model::Polygon& p : o.polygons) {
            if (p.corners != 3 && p.corners != 4) std::abort();
            if (p.colour < 0 || p.colour > 255) std::abort();
            for (int k = 0; k < p.corners; ++k) {
                const auto v = static_cast<std::size_t>(p.vertex[k]);
                if (p.vertex[k] < 0 || v >= o.vertices.size()) std::abort();
                if (!std::isfinite(o.vertices[v].x + o.vertices[v].y + o.vertices[v].z))
                    std::abort();
                if (p.has_uv && (p.uv[k] < 0 || static_cast<std::size_t>(p.uv[k]) >= o.uvs.size()))
                    std::abort();
            }
        }
    }
    return 0;
}
