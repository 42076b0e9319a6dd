// A decoded picture into palette indices, for every converter of the suite:
// by nearest colour under TEXIN's rules (colour/match.hpp), or by
// Floyd-Steinberg error diffusion in the palette on request.
//
// Pixels whose alpha is below half become index 0 and take no diffused
// error. For sprite cells, where index 0 is transparent, an opaque pixel
// never becomes 0: it takes the nearest of entries 1 to 255 instead (ties to
// the lowest index; for a palette picture the entry of the pixel's own index
// wins its ties, as in TEXIN).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "colour/match.hpp"
#include "picture/picture.hpp"
#include "texture/pal.hpp"

namespace colour {

// The weights of [TEXOUT-RGB] in the settings file `ini` (1, 1, 1 where a
// key or the file is missing), as TEXIN reads them.
Weights read_weights(const char* ini);

struct Conversion {
    Weights weights;
    bool dither = false;
    // Index 0 is kept for transparent pixels.
    bool zero_is_transparent = false;
};

// The picture's pixels as indices into pal, rows top row first, each row
// from the left (width * height bytes). May throw std::bad_alloc.
std::vector<std::uint8_t> to_indices(const picture::Picture& p, const texture::Palette& pal,
                                     const Conversion& how);

// The nearest of entries 1 to 255 to a colour of 6-bit components under the
// weights, ties to the lowest index (own: an index that wins every tie it
// is part of, or -1).
int nearest_but_zero(const texture::Palette& pal, const Weights& w, const texture::PAL_ENTRY& c,
                     int own = -1);

}  // namespace colour
