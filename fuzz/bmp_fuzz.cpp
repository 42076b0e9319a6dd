// Pictures of any bytes through the BMP decoder, in memory.
#include <cstdint>
#include <new>

#include "picture/picture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    picture::Picture p;
    std::string wrong;
    try {
        wrong = picture::decode_bmp({data, size}, p);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (wrong.empty()) {
        // A picture taken holds exactly its pixels, within the limits.
        if (p.width > picture::MAX_SIDE || p.height > picture::MAX_SIDE) __builtin_trap();
        const std::size_t n = static_cast<std::size_t>(p.width) * p.height * p.bytes_per_pixel();
        if (p.pixels.size() != n) __builtin_trap();
    } else if (!p.pixels.empty()) {
        __builtin_trap();
    }
    return 0;
}
