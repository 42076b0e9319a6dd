// Names from outside checked for use in paths and command lines, and shown
// escaped on a terminal.
#include "platform/dos/names.hpp"

#include <cstdio>

namespace dos {

bool has_control_bytes(std::string_view name) {
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

bool is_safe_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (has_control_bytes(name)) return false;
    return name.find_first_of("\\/: |<>\"%") == std::string_view::npos;
}

namespace {

// Each byte that `shown_as_hex` picks as \xHH, a backslash doubled when
// `double_backslash`, every other byte as it is.
template <class Pick>
std::string escape(std::string_view text, Pick shown_as_hex, bool double_backslash) {
    std::string out;
    out.reserve(text.size() + 1);  // room for a line's end
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of bytes shown as they are goes in at once.
        size_t plain = i;
        while (plain < text.size() && !shown_as_hex(static_cast<unsigned char>(text[plain])) &&
               !(text[plain] == '\\' && double_backslash))
            ++plain;
        if (plain > i) {
            out.append(text.substr(i, plain - i));
            i = plain;
            if (i == text.size()) break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\' && double_backslash) {
            out += "\\\\";
        } else if (shown_as_hex(c)) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string escaped(std::string_view text) {
    return escape(
        text, [](unsigned char c) { return c < 0x20 || c >= 0x7f; }, true);
}

std::string printable(std::string_view text) {
    return escape(
        text, [](unsigned char c) { return c < 0x20 || c == 0x7f; }, false);
}

}  // namespace dos
