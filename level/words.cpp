// The words of a level line: keys without regard to case, numbers with
// their range checked, fields found after their key.
#include "level/words.hpp"

#include <strings.h>
#include <cerrno>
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

bool to_int(const std::string& word, int& value) {
    // strtol signals overflow through errno but never resets it.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < -2147483647L ||
        v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool to_double(const std::string& word, double& value) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // NaN needs isfinite, as its comparison with the limit is false.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate)
        return false;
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
