// Drawing a BM on the graphics screen: simple BMs centred and framed, the
// cells of a multiple BM side by side, compressed BMs from the top-left.
#pragma once

#include <cstdint>

#include "texture/bm.hpp"

namespace texlook {

// Reads the data after the header from handle into bm_buffer (140000 bytes,
// zero-filled) and draws it by TEXLOOK's kind rule. After a multiple BM the
// header holds the last cell's WIDTH and HEIGHT. Returns the type text.
const char* draw_texture(int handle, texture::BM_HEADER& header, std::uint8_t* bm_buffer);

}  // namespace texlook
