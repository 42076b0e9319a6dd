// The rendered picture put on the 256-colour screen.
#pragma once

#include <cstdint>
#include <vector>

namespace objlook {

// Puts pixels (width x height, rows from the top, as Scene::render draws
// them) on the screen from its top-left corner; `columns` is room for them
// in the screen's own order, kept from one picture to the next.
void show(const std::vector<std::uint8_t>& pixels, int width, int height,
          std::vector<std::uint8_t>& columns);

}  // namespace objlook
