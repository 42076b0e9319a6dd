// The resolver: every DOS-form or host-form name of the suite becomes a host
// path here, and nowhere else.
//
// - `\` and `/` both separate parts.
// - "X:" names a drive of the table in drives.cpp; a drive that is not mapped
//   is not ready and resolves to "", on which every host call fails as on a
//   missing file. On a drive, "." and ".." are applied to the names and ".."
//   stops at the drive's root, as DOS does.
// - Without a drive the path is a host path, relative to the host's current
//   directory (which is the current drive's directory); a leading `\` means
//   the current drive's root, or "/" when on no mapped drive.
// - Every part that does not exist exactly is matched without regard to case
//   (first entry in sorted order). A path whose directory exists exactly is
//   looked up as a whole, not part by part. A missing last part named through a
//   DOS-form path is upper-cased when the name is about to be created.
// - A last part NUL (any case) is the null device.
// - A missing last part NAME.EXE or NAME.COM finds the host executable NAME.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/dos/dos.hpp"
#include "platform/dos/paths.hpp"

namespace dos {
namespace detail {

namespace {

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool iends_with(std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && iequal(s.substr(s.size() - tail.size()), tail);
}

// NAME.EXE / NAME.COM standing for the host executable NAME of `dir`.
std::optional<std::string> executable_alias(const std::string& dir, const std::string& name) {
    if (!iends_with(name, ".exe") && !iends_with(name, ".com")) return std::nullopt;
    auto match = match_entry(dir, name.substr(0, name.size() - 4));
    if (!match) return std::nullopt;
    struct stat st;
    std::string full = join_host(dir, *match);
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
        return std::nullopt;
    return match;
}

}  // namespace

std::vector<std::string> split_components(std::string_view path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && is_sep(path[i])) ++i;
        size_t start = i;
        while (i < path.size() && !is_sep(path[i])) ++i;
        if (i > start) parts.emplace_back(path.substr(start, i - start));
    }
    return parts;
}

std::string join_host(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

std::optional<std::string> match_entry(const std::string& dir, const std::string& name,
                                       bool creating, bool* checked) {
    if (checked) *checked = false;
    // The lookups of one command ask the directory's listing, once read,
    // instead of the file system for each name.
    if (auto present = present_in_scope(dir, name)) {
        if (*present) return name;
        if (checked) *checked = true;
        return std::nullopt;
    }
    struct stat st;
    std::string exact = join_host(dir, name);
    if (::lstat(exact.c_str(), &st) == 0) return name;
    return find_ignoring_case(dir, name, creating, checked);
}

namespace {

// A leading "X:": its letter in upper case, taken off rest; 0 for none.
char take_drive(std::string_view& rest) {
    if (rest.size() < 2 || rest[1] != ':' || !std::isalpha(static_cast<unsigned char>(rest[0])))
        return 0;
    char drive = upper(rest[0]);
    rest.remove_prefix(2);
    return drive;
}

// Where the lookup starts: a host directory and the names below it.
struct Start {
    std::string base;
    std::vector<std::string> names;
    bool on_drive = false;
};

// The parts applied to a drive's directory: "." is dropped and ".." goes up
// a level but never above the drive's root, as DOS does.
void walk_on_drive(std::vector<std::string>& names, std::vector<std::string>& parts) {
    for (auto& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(std::move(part));
    }
}

// The start of a path after its drive letter: on a drive (named, or the
// current one for a leading `\`), from its root or its current directory;
// else from "/" or the host's current directory. Nothing when the drive is
// not mapped. drive becomes the drive the path lies on.
std::optional<Start> start_of(std::string_view rest, std::vector<std::string> parts, char& drive) {
    const bool rooted = !rest.empty() && is_sep(rest[0]);
    if (drive == 0 && rooted && rest[0] == '\\') drive = current_letter();
    Start s;
    if (drive == 0) {
        s.base = rooted ? "/" : "";
        s.names = std::move(parts);
        return s;
    }
    auto d = drive_dir(drive);
    if (!d) return std::nullopt;
    s.on_drive = true;
    s.base = d->root;
    if (!rooted) s.names = d->dir;
    walk_on_drive(s.names, parts);
    return s;
}

// When the path's directory exists as written, so does every part of it,
// and none needs matching: one lookup instead of one for each part. A
// reading tries the whole path so first. host becomes the path of the names
// found as written; the result is how many they are.
size_t found_as_written(const Start& s, bool creating, std::string& host) {
    host = s.base;
    if (s.names.size() < 2) return 0;
    struct stat st;
    std::string dir = s.base;
    for (size_t i = 0; i + 1 < s.names.size(); ++i) dir = join_host(dir, s.names[i]);
    std::string whole = join_host(dir, s.names.back());
    if (!creating && ::lstat(whole.c_str(), &st) == 0) {
        host = std::move(whole);
        return s.names.size();
    }
    if (::lstat(dir.c_str(), &st) == 0) {
        host = std::move(dir);
        return s.names.size() - 1;
    }
    return 0;
}

// The names from `from` on, each matched in the directory host has reached
// and joined onto it; after the first that no entry matches, the rest are
// taken as written. A new last part of a DOS-form path is upper-cased.
void match_rest(std::vector<std::string>& names, size_t from, bool creating, bool dos_form,
                std::string& host, Resolved& r) {
    bool matching = true;
    for (size_t i = from; i < names.size(); ++i) {
        std::string& name = names[i];
        const bool last = i + 1 == names.size();
        if (matching && name != "." && name != "..") {
            bool checked = false;
            auto match = match_entry(host, name, creating && last, &checked);
            // The listing's directory is the one the joined path lies in.
            if (last && checked && (host.empty() || host == "/" || host.back() != '/')) {
                r.listing_checked = true;
                r.absent = !match;
            }
            if (!match && last) {
                match = executable_alias(host, name);
                if (match) r.absent = false;
            }
            if (match) {
                name = *match;
            } else {
                matching = false;
                if (creating && last && dos_form)
                    std::transform(name.begin(), name.end(), name.begin(), upper);
            }
        }
        host = join_host(host, name);
    }
}

}  // namespace

Resolved resolve_full(std::string_view path, bool creating) {
    Resolved r;
    // A name cut short by an embedded NUL would name some other file.
    if (path.find('\0') != std::string_view::npos) {
        r.ready = false;
        return r;
    }
    std::string_view rest = path;
    char drive = take_drive(rest);
    std::vector<std::string> parts = split_components(rest);
    if (!parts.empty() && iequal(parts.back(), "NUL")) {
        r.null_device = true;
        r.drive = drive;
        r.host = "/dev/null";
        return r;
    }
    std::optional<Start> start = start_of(rest, std::move(parts), drive);
    if (!start) {
        r.ready = false;
        r.drive = drive;
        return r;
    }
    std::string host;
    size_t from = found_as_written(*start, creating, host);
    match_rest(start->names, from, creating, is_dos_form(path), host, r);
    r.drive = start->on_drive ? drive : 0;
    if (start->on_drive) r.dir = std::move(start->names);
    r.host = std::move(host);
    return r;
}

bool exists(const Resolved& r) {
    // A current listing without the name answers without asking again.
    if (r.absent && !r.null_device) return false;
    return !r.host.empty() && ::access(r.host.c_str(), F_OK) == 0;
}

}  // namespace detail

bool is_dos_form(std::string_view path) {
    return path.find('\\') != std::string_view::npos ||
           (path.size() >= 2 && path[1] == ':' &&
            std::isalpha(static_cast<unsigned char>(path[0])));
}

std::string resolve(std::string_view path) {
    return detail::resolve_full(path, false).host;
}

std::string resolve_new(std::string_view path) {
    return detail::resolve_full(path, true).host;
}

bool exists(std::string_view path) {
    return detail::exists(detail::resolve_full(path, false));
}

bool is_null_device(std::string_view path) {
    return detail::resolve_full(path, false).null_device;
}

bool is_regular_file(std::string_view path) {
    std::string host = resolve(path);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(std::string_view path) {
    std::string host = resolve(path);
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> list_dir(std::string_view path) {
    std::vector<std::string> names;
    std::string host = resolve(path);
    if (host.empty()) return names;
    DIR* d = ::opendir(host.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry != "." && entry != "..") names.emplace_back(entry);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dos
