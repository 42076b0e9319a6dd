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
    // Each command is made in place, at the end of the parts.
    result.parts.emplace_back();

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

    // At most the words from `from` to the next bar (redirections' files
    // counted too).
    auto words_from = [&](size_t from) {
        size_t count = 0;
        for (size_t j = from; j < line.size() && line[j] != '|';) {
            if (is_blank(line[j]) || is_special(line[j])) {
                ++j;
                continue;
            }
            ++count;
            j = run_end(j, false);
        }
        return count;
    };

    // A word is one run of characters between blanks and special ones; the
    // tail is all after the first word but the redirections.
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (is_blank(c) || !is_special(c)) {
            const size_t j = run_end(i, is_blank(c));
            const std::string_view run = line.substr(i, j - i);
            Command& cur = result.parts.back();
            const bool first = cur.words.empty();
            if (!is_blank(c)) {
                // Room for every word up to the next bar at once: a batch
                // line of many names takes one allocation of its words.
                if (first) cur.words.reserve(words_from(i));
                cur.words.emplace_back(run);
            }
            if (!first) {
                if (cur.tail.empty())
                    cur.tail.reserve(line.size() - i);  // the rest of the line at most
                cur.tail.append(run);
            }
            i = j;
        } else if (c == '|') {
            if (result.parts.back().words.empty()) return fail();
            result.parts.emplace_back();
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
            Command& cur = result.parts.back();
            if (c == '<') {
                cur.input.emplace(line.substr(start, i - start));
            } else {
                cur.output.emplace(line.substr(start, i - start));
                cur.append = append;
            }
        }
    }
    if (result.parts.back().words.empty()) {
        // "a |" has no command after the bar; a lone redirection does nothing.
        result.parts.pop_back();
        if (!result.parts.empty()) return fail();
    }
    return result;
}

}  // namespace dos::cmd
