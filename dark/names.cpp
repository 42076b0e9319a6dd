// Entry names: which may become file names, the DOS 8.3 form, and their
// printable form for messages.
#include <cstdio>
#include <cstring>

#include "dark/dark.hpp"
#include "platform/dos/names.hpp"

namespace dark {

// Turns an entry's fixed name field into a string, and tests whether a name is plain or fits the
// DOS 8.3 form. The name ends at the first zero byte, or fills the field when there is none. The
// is_plain_name that takes an entry demands that zero, then passes the string to the one that
// takes text.
std::string entry_name(const GOB_INDEX_ENTRY& entry) {
    const char* p = entry.NAME.data();
    const void* end = std::memchr(p, 0, GOB_NAME_SIZE);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - p)
                        : static_cast<std::size_t>(GOB_NAME_SIZE);
    return std::string(p, n);
}

bool is_plain_name(std::string_view name) {
    // One byte of the field is kept for the ending zero.
    return name.size() <= GOB_NAME_SIZE - 1 && dos::is_safe_name(name);
}

bool is_plain_name(const GOB_INDEX_ENTRY& entry) {
    if (!std::memchr(entry.NAME.data(), 0, GOB_NAME_SIZE)) return false;
    return is_plain_name(entry_name(entry));
}

namespace {

// The characters DOS accepts in a file name besides letters and digits.
bool dos_name_char(unsigned char c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the string's own ending zero, hence the test of c.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

bool dos_part(std::string_view part, std::size_t max) {
    if (part.empty() || part.size() > max) return false;
    for (char c : part)
        if (!dos_name_char(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

bool is_dos_83_name(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return dos_part(name, 8);
    // Splits at the first dot: A.B.C fails because B.C holds a dot, and "A." because its extension
    // is empty.
    return dos_part(name.substr(0, dot), 8) && dos_part(name.substr(dot + 1), 3);
}

std::string upper_name(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string escape_name(std::string_view name) {
    return dos::escaped(name);
}

}  // namespace dark
