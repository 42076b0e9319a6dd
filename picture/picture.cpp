// Telling a picture by its first bytes, and what the decoders share.
#include "picture/picture.hpp"

#include <cstdio>
#include <cstring>

namespace picture {

// Each size test comes before the bytes are looked at, so an empty or one-byte file is Unknown and
// nothing is read past its end.
Kind kind_of(std::span<const std::uint8_t> file) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() >= 8 && std::memcmp(file.data(), png, 8) == 0) return Kind::Png;
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return Kind::Bmp;
    return Kind::Unknown;
}

std::string decode(std::span<const std::uint8_t> file, Picture& out) {
    switch (kind_of(file)) {
        case Kind::Bmp:
            return decode_bmp(file, out);
        case Kind::Png:
            return decode_png(file, out);
        case Kind::Unknown:
            break;
    }
    // Drops whatever an earlier decoding left in out.
    out = Picture{};
    return "is not a BMP or PNG picture";
}

std::string check_size(long long width, long long height) {
    if (width > MAX_SIDE || height > MAX_SIDE)
        return reason("is %lld x %lld; width and height must lie within 0 to 32767", width, height);
    // With both sides at most 32767 the product cannot overflow. 8192 x 8192 is exactly 67108864
    // and passes; 8193 x 8192 is refused.
    if (width * height > MAX_PIXELS)
        return reason("is %lld x %lld, more than the 67108864 pixels a BM holds", width, height);
    return {};
}

std::string reason(const char* format, long long a, long long b, long long c) {
    char text[200];
    // Text beyond 199 characters is cut; numbers the format does not use are ignored.
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace picture
