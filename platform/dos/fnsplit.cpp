// Path splitting with DOS's part capacities. Both separators count, blanks
// before the path are skipped, and each part is cut to its capacity, so a
// long host path yields a shortened directory rather than a write past the
// caller's buffer.
#include <cstring>
#include <string_view>

#include "platform/dos/dos.hpp"
#include "platform/dos/paths.hpp"

namespace dos {

namespace {

void put_part(char* out, std::string_view part, int capacity) {
    if (!out) return;
    size_t n = part.size() < static_cast<size_t>(capacity - 1) ? part.size() : capacity - 1;
    if (n > 0) std::memcpy(out, part.data(), n);
    out[n] = 0;
}

}  // namespace

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    std::string_view p = path ? path : "";
    while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.remove_prefix(1);
    int flags = 0;
    if (p.find_first_of("*?") != std::string_view::npos) flags |= WILDCARDS;

    std::string_view d, directory, file, extension;
    if (p.size() >= 2 && p[1] == ':') {
        d = p.substr(0, 2);
        p.remove_prefix(2);
    }
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < p.size(); ++i)
        if (detail::is_sep(p[i])) last = i;
    if (last != std::string_view::npos) {
        directory = p.substr(0, last + 1);
        p.remove_prefix(last + 1);
    }
    // "." and ".." are names of directories, not extensions.
    size_t dot = (p == "." || p == "..") ? std::string_view::npos : p.rfind('.');
    if (dot != std::string_view::npos) {
        file = p.substr(0, dot);
        extension = p.substr(dot);
    } else {
        file = p;
    }

    if (!d.empty()) flags |= DRIVE;
    if (!directory.empty()) flags |= DIRECTORY;
    if (!file.empty()) flags |= FILENAME;
    if (!extension.empty()) flags |= EXTENSION;
    put_part(drive, d, MAXDRIVE);
    put_part(dir, directory, MAXDIR);
    put_part(name, file, MAXFILE);
    put_part(ext, extension, MAXEXT);
    return flags;
}

}  // namespace dos
