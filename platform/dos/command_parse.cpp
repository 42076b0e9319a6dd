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

    auto fail = [&] {
        result.parts.clear();
        result.error = "Syntax error";
        return result;
    };
    // Where the run of blanks, or of a word's characters, from `from` ends.
    auto run_end = [&](size_t from, bool blanks) {
        size_t j = from;
        while (j < line.size() &&
               (blanks ? is_blank(line[j]) : !is_blank(line[j]) && !is_special(line[j])))
            ++j;
        return j;
    };

    // A word is one run of characters between blanks and special ones; the
    // tail is all after the first word but the redirections.
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (is_blank(c) || !is_special(c)) {
            const size_t j = run_end(i, is_blank(c));
            const std::string_view run = line.substr(i, j - i);
            const bool first = cur.words.empty();
            if (!is_blank(c)) {
                if (first) cur.words.reserve(8);  // most lines have a few words: one allocation
                cur.words.emplace_back(run);
            }
            if (!first) cur.tail.append(run);
            i = j;
        } else if (c == '|') {
            if (cur.words.empty()) return fail();
            result.parts.push_back(std::move(cur));
            cur = Command{};
            ++i;
        } else {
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
        }
    }
    if (cur.words.empty()) {
        // "a |" has no command after the bar; a lone redirection does nothing.
        if (!result.parts.empty()) return fail();
        return result;
    }
    result.parts.push_back(std::move(cur));
    return result;
}

}  // namespace dos::cmd
