#include "companions/objlook/screen.hpp"

#include <cstddef>

#include "platform/bgi/bgi.hpp"

namespace objlook {

void show(const std::vector<std::uint8_t>& pixels, int width, int height,
          std::vector<std::uint8_t>& columns) {
    // putcolumns_up takes columns from the left, each from its bottom pixel.
    columns.resize(pixels.size());
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < height; ++i)
            columns[static_cast<std::size_t>(x) * height + i] =
                pixels[static_cast<std::size_t>(height - 1 - i) * width + x];
    bgi::putcolumns_up(0, height - 1, columns.data(), width, height);
}

}  // namespace objlook
