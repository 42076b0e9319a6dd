// Splitting the levels' text files into lines of words.
#include "level/level.hpp"

namespace level {

// Gathers bytes into words and words into lines in a single pass, calling take at each newline for
// a line that holds at least one word, so blank and comment-only lines are passed over in silence.
void each_line(Bytes file, const std::function<void(const std::vector<std::string>&)>& take) {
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
            if (!words.empty()) take(words);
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
    // A last line without a newline is delivered here.
    end_word();
    if (!words.empty()) take(words);
}

}  // namespace level
