// Object lists of any bytes, read in memory, with every object's file looked up.
#include <cstdint>

#include "level/level.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const level::Objects objects = level::read_objects(level::Bytes(data, size));
    for (const auto& o : objects.objects) objects.file_of(o);
    return 0;
}
