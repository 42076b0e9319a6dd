// The interpreter's parser: a line split into the commands of a pipe, their
// words and their redirections.
#include "platform/dos/command_parse.hpp"

namespace dos::cmd {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_special(char c) {
    return c == '|' || c == '<' || c == '>';
}

}  // namespace

Parsed parse_line(std::string_view line) {
    Parsed result;
    Command cur;
    std::string word;

    auto end_word = [&] {
        if (!word.empty()) cur.words.push_back(std::move(word));
        word.clear();
    };
    auto fail = [&] {
        result.parts.clear();
        result.error = "Syntax error";
        return result;
    };

    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (is_blank(c)) {
            end_word();
            if (!cur.words.empty()) cur.tail += c;
            ++i;
        } else if (c == '|') {
            end_word();
            if (cur.words.empty()) return fail();
            result.parts.push_back(std::move(cur));
            cur = Command{};
            ++i;
        } else if (c == '<' || c == '>') {
            end_word();
            bool append = false;
            ++i;
            if (c == '>' && i < line.size() && line[i] == '>') {
                append = true;
                ++i;
            }
            while (i < line.size() && is_blank(line[i])) ++i;
            size_t start = i;
            while (i < line.size() && !is_blank(line[i]) && !is_special(line[i])) ++i;
            if (i == start) return fail();
            std::string target(line.substr(start, i - start));
            if (c == '<') {
                cur.input = std::move(target);
            } else {
                cur.output = std::move(target);
                cur.append = append;
            }
        } else {
            word += c;
            if (!cur.words.empty()) cur.tail += c;
            ++i;
        }
    }
    end_word();
    if (cur.words.empty()) {
        // "a |" has no command after the bar; a lone redirection does nothing.
        if (!result.parts.empty()) return fail();
        return result;
    }
    result.parts.push_back(std::move(cur));
    return result;
}

}  // namespace dos::cmd
