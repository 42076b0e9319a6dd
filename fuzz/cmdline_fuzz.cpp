// Command lines of any bytes through the interpreter's parser.
#include <cstdint>
#include <string_view>

#include "platform/dos/command_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = dos::cmd::parse_line({reinterpret_cast<const char*>(data), size});
    for (const auto& part : parsed.parts)
        for (const auto& w : part.words)
            if (w.empty()) __builtin_trap();  // a word is never empty
    return 0;
}
