// Reading the words of a level line: keys compared without regard to case,
// numbers checked for range.
#pragma once

#include <string>
#include <vector>

namespace level::words {

using Line = std::vector<std::string>;

bool is(const std::string& word, const char* key);
// The number in word; false when it is not one, or out of range.
bool to_int(const std::string& word, int& value);
bool to_double(const std::string& word, double& value);
// The word after the first `key` of the line at or after `from`, as a number.
bool field_int(const Line& line, const char* key, int& value, std::size_t from = 0);
bool field_double(const Line& line, const char* key, double& value, std::size_t from = 0);

}  // namespace level::words
