// Reading the words of a level line: keys compared without regard to case,
// numbers checked for range.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace level::words {

using Line = std::vector<std::string>;

bool is(const std::string& word, const char* key);
// As strcasecmp of the word up to a NUL.
inline bool is(std::string_view word, const char* key) {
    std::size_t i = 0;
    for (; i < word.size() && word[i] != '\0'; ++i) {
        const unsigned char a = static_cast<unsigned char>(word[i]);
        const unsigned char b = static_cast<unsigned char>(key[i]);
        if (b == 0 || (a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return key[i] == 0;
}
// The number in word (as strtol or strtod read it, up to a NUL); false when
// it is not one, or out of range.
bool to_int(std::string_view word, int& value);
bool to_double(std::string_view word, double& value);
// The word after the first `key` of the line at or after `from`, as a number.
bool field_int(const Line& line, const char* key, int& value, std::size_t from = 0);
bool field_double(const Line& line, const char* key, double& value, std::size_t from = 0);

}  // namespace level::words
