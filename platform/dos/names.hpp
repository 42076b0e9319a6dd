// Names as DOS compares them, names that come from outside (an archive's
// directory, a directory listing, a level list) and names shown on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// A character of a name folded to lower case. ASCII only, as DOS folds names:
// bytes from 0x80 up stay as they are.
constexpr char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Two names equal without regard to case, as DOS compares names.
constexpr bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// True for a name that can be joined into a path and a command line as one
// file of one directory: not empty, not "." or "..", and free of separators
// and drive colons (\ / :), of blanks and tabs, of the characters the command
// interpreter redirects, pipes or expands at (| < > " %), and of control
// bytes (below 0x20, and 0x7F).
bool is_safe_name(std::string_view name);

// True when the name holds a byte below 0x20 or 0x7F: a line of a listing
// cannot carry it.
bool has_control_bytes(std::string_view name);

// The text with every control byte, and every byte from 0x7F up, shown as
// \xHH and a backslash doubled: safe to print on a terminal, and two
// different names never look alike.
std::string escaped(std::string_view text);

// The text with each control byte (below 0x20, and 0x7F) shown as \xHH and
// everything else as it is: for messages that show a name on a terminal.
std::string printable(std::string_view text);

}  // namespace dos
