// Terminal input of any bytes through the escape decoder, cut at any point.
#include <cstdint>

#include "platform/keyboard/termdecode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        keyboard::Decoded partial = keyboard::decode_terminal(data + at, size - at, false);
        if (partial.consumed > size - at) __builtin_trap();
        keyboard::Decoded d = keyboard::decode_terminal(data + at, size - at, true);
        if (d.consumed == 0 || d.consumed > size - at) __builtin_trap();  // always progresses
        at += d.consumed;
    }
    return 0;
}
