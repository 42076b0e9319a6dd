// File names from the command line, checked against the programs' buffers.
#include "toolkit/argnames.hpp"

#include <cstdio>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

bool name_fits(std::string_view name, std::size_t capacity) {
    // A name of exactly `capacity` characters passes, so 12 characters fit 12.
    if (name.size() <= capacity) return true;
    // The temporary string from `printable` lives until the printf call ends, which keeps its
    // `c_str()` valid.
    std::printf("%s is longer than %zu characters, nothing done\n", dos::printable(name).c_str(),
                capacity);
    return false;
}

bool input_exists(std::string_view name) {
    if (dos::is_regular_file(name)) return true;
    std::printf("%s doesn't exist! \n", dos::printable(name).c_str());
    return false;
}
