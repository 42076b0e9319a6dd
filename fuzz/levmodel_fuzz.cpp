// Any bytes read as a level's LEV, O and INF: written back unchanged they
// are the same bytes, and a whole model's walls name vertices of their sector
// and existing sectors.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "level/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const level::Bytes b(data, size);
    const level::Model m = level::read_model(b, &b, &b);
    const std::string in(reinterpret_cast<const char*>(data), size);
    if (level::write_lev(m) != in || level::write_o(m) != in || level::write_inf(m) != in)
        std::abort();
    if (!m.whole) return 0;
    const long sectors = static_cast<long>(m.lev.sectors.size());
    for (const auto& s : m.lev.sectors) {
        const long n = static_cast<long>(s.vertices.size());
        for (const auto& w : s.walls)
            if (w.left < 0 || w.left >= n || w.right < 0 || w.right >= n || w.adjoin < -1 ||
                w.adjoin >= sectors)
                std::abort();
    }
    return 0;
}
