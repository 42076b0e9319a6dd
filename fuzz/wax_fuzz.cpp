// Sprites of any bytes, read in memory; every index the reader gives must
// name something it read.
#include <cstdint>
#include <cstdlib>

#include "sprite/sprite.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sprite::Wax wax;
    if (!sprite::read_wax(sprite::Bytes(data, size), wax).empty()) return 0;
    for (const auto& a : wax.actions)
        for (int s : a.views) {
            if (s < 0 || s >= static_cast<int>(wax.sequences.size())) std::abort();
            for (int f : wax.sequences[s]) {
                if (f < 0 || f >= static_cast<int>(wax.frames.size())) std::abort();
                const int c = wax.frames[f].cell;
                if (c < 0 || c >= static_cast<int>(wax.cells.size())) std::abort();
            }
        }
    return 0;
}
