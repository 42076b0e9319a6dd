// sprite.txt descriptions of any bytes; one read is written and read again
// to the same description.
#include <cstdint>
#include <cstdlib>

#include "convert/sprite_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    convert::SpriteText text;
    if (!convert::read_sprite_text({data, size}, text).empty()) return 0;
    const std::string written = convert::write_sprite_text(text);
    convert::SpriteText again;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(written.data());
    if (!convert::read_sprite_text({bytes, written.size()}, again).empty()) std::abort();
    if (convert::write_sprite_text(again) != written) std::abort();
    return 0;
}
