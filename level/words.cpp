// The words of a level line: keys without regard to case, numbers with
// their range checked, fields found after their key.
#include "level/words.hpp"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "level/level.hpp"

namespace level::words {

// Matches keys and converts words to numbers: the field readers find a key with after, then pass
// the next word to to_int or to_double. The target is written only on success, so a caller's
// default survives a missing or malformed field.
bool is(const std::string& word, const char* key) {
    return strcasecmp(word.c_str(), key) == 0;
}

// Plain numbers ([-]digits, with a fraction or exponent for doubles) are
// read by from_chars, which rounds as strtod does; anything else (a sign +,
// leading blanks, hexadecimal, a NUL, a range error) by strtol or strtod on
// a copy, as before.
bool to_int(std::string_view word, int& value) {
    long v = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v, 10);
    if (r.ec == std::errc() && r.ptr == word.data() + word.size() && !word.empty()) {
        if (v < -2147483647L || v > 2147483647L) return false;
        value = static_cast<int>(v);
        return true;
    }
    const std::string copy(word);
    errno = 0;
    char* end = nullptr;
    v = std::strtol(copy.c_str(), &end, 10);
    if (end == copy.c_str() || *end != '\0' || errno == ERANGE || v < -2147483647L ||
        v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool to_double(std::string_view word, double& value) {
    double v = 0;
    const bool plain = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) ||
                                         word[0] == '-' || word[0] == '.');
    const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (!plain || r.ec != std::errc() || r.ptr != word.data() + word.size()) {
        const std::string copy(word);
        char* end = nullptr;
        v = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str() || *end != '\0') return false;
    }
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
    value = v;
    return true;
}

namespace {
const std::string* after(const Line& line, const char* key, std::size_t from) {
    // A key that ends the line has no value, so the last word is not tested.
    for (std::size_t i = from; i + 1 < line.size(); ++i)
        if (is(line[i], key)) return &line[i + 1];
    return nullptr;
}
}  // namespace

bool field_int(const Line& line, const char* key, int& value, std::size_t from) {
    const std::string* w = after(line, key, from);
    return w && to_int(*w, value);
}

bool field_double(const Line& line, const char* key, double& value, std::size_t from) {
    const std::string* w = after(line, key, from);
    return w && to_double(*w, value);
}

}  // namespace level::words
