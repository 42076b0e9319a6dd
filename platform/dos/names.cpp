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
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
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
