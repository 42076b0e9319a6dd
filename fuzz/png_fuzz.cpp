// Pictures of any bytes through the PNG decoder, in memory.
#include "fuzz/picture_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::decode_picture(picture::decode_png, data, size);
}
