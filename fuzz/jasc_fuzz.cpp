// JASC-PAL palettes of any bytes.
#include <cstdint>

#include "convert/palettes.hpp"

// Input that read_jasc takes, shown by an empty result, also goes through write_jasc; the output
// is not compared.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<convert::Rgb8> colours;
    if (convert::read_jasc({data, size}, colours).empty()) convert::write_jasc(colours);
    return 0;
}
