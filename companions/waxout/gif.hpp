// One view of a WAX action as an animated GIF (giflib): every frame on a
// canvas that holds them all, placed by its insertion point around one
// anchor and mirrored when flipped, index 0 transparent, the palette's
// colours times 4, looping, each frame shown 1/rate seconds (rates outside
// 1 to 60 as 10, as sprlook plays them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sprite/sprite.hpp"
#include "texture/pal.hpp"

namespace waxout {

// The canvas's larger side is at most this.
constexpr long kMaxGifSide = 4096;

// The GIF's bytes into out; empty, or what stops it.
std::string view_gif(const sprite::Wax& wax, int action, int view, const texture::Palette& pal,
                     std::vector<std::uint8_t>& out);

}  // namespace waxout
