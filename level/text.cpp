// Splitting the levels' text files into lines of words.
#include "level/level.hpp"

namespace level {

std::vector<std::vector<std::string>> text_lines(Bytes file) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> words;
    std::string word;
    bool comment = false;
    auto end_word = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::uint8_t c : file) {
        if (c == '\n') {
            end_word();
            if (!words.empty()) lines.push_back(std::move(words));
            words.clear();
            comment = false;
        } else if (comment) {
        } else if (c == '#') {
            end_word();
            comment = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0) {
            end_word();
        } else {
            word.push_back(static_cast<char>(c));
        }
    }
    end_word();
    if (!words.empty()) lines.push_back(std::move(words));
    return lines;
}

}  // namespace level
