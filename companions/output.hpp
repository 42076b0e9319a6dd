// A companion's output file written whole through the one writer: the
// bytes go to a temporary beside it that replaces the file only when every
// write went, so a failure leaves the old file (or none) as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"

namespace companions {

inline bool write_whole(const std::string& name, const std::uint8_t* bytes, std::size_t size) {
    const int h = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
    if (h < 0) return false;
    // In pieces, as one write of a host call moves at most 2 GiB.
    constexpr std::size_t kPiece = 1u << 24;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = size - at < kPiece ? size - at : kPiece;
        if (dos::write(h, bytes + at, n) != static_cast<long>(n)) return dos::discard(h), false;
        at += n;
    }
    return dos::close(h) == 0;
}

inline bool write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return write_whole(name, bytes.data(), bytes.size());
}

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
