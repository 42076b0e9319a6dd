// Fuzz helper for the picture decoders: a picture taken holds exactly its
// pixels within the limits, a refused one none.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>

#include "picture/picture.hpp"

namespace fuzz {

inline int decode_picture(std::string (*decode)(std::span<const std::uint8_t>, picture::Picture&),
                          const std::uint8_t* data, std::size_t size) {
    picture::Picture p;
    std::string wrong;
    try {
        wrong = decode({data, size}, p);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (wrong.empty()) {
        if (p.width > picture::MAX_SIDE || p.height > picture::MAX_SIDE) __builtin_trap();
        const std::size_t n = static_cast<std::size_t>(p.width) * p.height * p.bytes_per_pixel();
        if (p.pixels.size() != n) __builtin_trap();
    } else if (!p.pixels.empty()) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz
