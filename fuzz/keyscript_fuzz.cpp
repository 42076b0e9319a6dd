// Key scripts of any bytes: every key taken off, one at a time, to the end.
#include <cstdint>
#include <string_view>

#include "platform/keyboard/keyscript.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    while (!script.empty()) {
        keyboard::ScriptStep step = keyboard::next_script_key(script);
        if (step.kind == keyboard::ScriptStep::END) break;
        if (step.consumed == 0 || step.consumed > script.size()) __builtin_trap();  // no progress
        script.remove_prefix(step.consumed);
    }
    return 0;
}
