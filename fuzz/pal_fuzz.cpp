// Palettes of any length.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_file.hpp"
#include "texture/pal.hpp"

// Writes the input to a scratch file, reads it as a palette and converts the result back to bytes,
// whatever the read reported.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& name = fuzz::write_input(data, size, ".PAL");
    texture::Palette palette;
    texture::read_pal_file(name, palette);
    texture::pal_bytes(palette);
    std::remove(name.c_str());
    return 0;
}
