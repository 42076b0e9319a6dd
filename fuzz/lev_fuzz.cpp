// Level geometry of any bytes, read in memory; every wall the reader keeps
// must name vertices of its sector and an existing sector or none.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "level/level.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const level::Lev lev = level::read_lev(level::Bytes(data, size));
    const int sectors = static_cast<int>(lev.sectors.size());
    for (const auto& s : lev.sectors) {
        const int n = static_cast<int>(s.vertices.size());
        for (const auto& w : s.walls) {
            if (w.left < 0 || w.left >= n || w.right < 0 || w.right >= n) std::abort();
            if (w.adjoin < -1 || w.adjoin >= sectors) std::abort();
            if (!std::isfinite(s.vertices[w.left].x + s.vertices[w.right].z)) std::abort();
        }
        lev.texture_name(s.floor_texture);
    }
    return 0;
}
