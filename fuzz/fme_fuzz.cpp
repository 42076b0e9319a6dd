// Frames of any bytes, read in memory: the FME reader and the cell decoder
// at every offset the input names.
#include <cstdint>

#include "sprite/sprite.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sprite::Bytes file(data, size);
    sprite::Fme fme;
    if (sprite::read_fme(file, fme).empty()) {
        long sum = 0;
        for (int x = 0; x < fme.cell.width; ++x) sum += fme.cell.at(x, 0);
        (void)sum;
    }
    sprite::Cell cell;
    sprite::read_cell(file, 0, cell);
    return 0;
}
