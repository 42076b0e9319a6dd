// The command line parser of the interpreter: a line becomes the commands of
// a pipe, each with its words and redirections. Pure: nothing is run,
// resolved or opened here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::cmd {

struct Command {
    std::vector<std::string> words;     // the name first, then the arguments
    std::string tail;                   // the text after the name, as written,
                                        // redirections taken out (for echo)
    std::optional<std::string> input;   // < file
    std::optional<std::string> output;  // > file or >> file; the last one counts
    bool append = false;                // output was given with >>
};

struct Parsed {
    std::vector<Command> parts;  // the commands joined by |; empty: nothing to do
    std::string error;           // non-empty: the line is not valid and runs nothing
};

// Words split at blanks and tabs; `>`, `>>`, `<` take the next word as their
// file, with or without blanks around the sign; `|` ends a command. Quotes,
// `;` and `&` are ordinary characters.
Parsed parse_line(std::string_view line);

}  // namespace dos::cmd
