// What the companions share about their output files' names. The files
// themselves are written whole with dos::write_whole_file.
#pragma once

#include <string>

namespace companions {

// The name with its extension replaced by ext (".VOC"), in lower case when
// the old extension began with a lower-case letter.
inline std::string replace_extension(const std::string& name, const char* ext) {
    const std::string::size_type cut = name.find_last_of("./\\");
    const bool has = cut != std::string::npos && name[cut] == '.';
    std::string base = has ? name.substr(0, cut) : name;
    const bool lower = has && cut + 1 < name.size() && name[cut + 1] >= 'a' && name[cut + 1] <= 'z';
    for (const char* p = ext; *p; ++p)
        base += lower && *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    return base;
}

}  // namespace companions
