// DOS wildcards for the built-in commands: `*` and `?` in the last part of a
// name, matched without regard to case, name and extension apart ("*.bm"
// matches extension BM only, "*.*" every name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::cmd {

bool has_wildcards(std::string_view name);

// True when `name` (one part, no directory) matches `pattern`. With a full
// stop in the pattern, the name and the extension (after the name's last full
// stop, "" when it has none) are matched apart; without one, the whole name.
// `*` matches any run, `?` one character, or none at the end of a part.
bool wild_match(std::string_view pattern, std::string_view name);

// The name that a target mask such as "*.bak" or "a?c.*" gives to `name`, as
// ren and copy do: `?` takes the name's character at its place, `*` the rest
// of the name's part, any other character stands for itself.
std::string apply_mask(std::string_view mask, std::string_view name);

// A name split before its last part: dir "textures" and last "*.bm" for
// "textures\*.bm"; dir "" for a name without a directory; "C:" and "\" keep
// their meaning ("C:*.bm" gives "C:" and "*.bm", "\x" gives "\" and "x").
struct PathParts {
    std::string dir;
    std::string last;
};
PathParts split_last(std::string_view path);

// An entry that a name stands for, with its host path.
struct Entry {
    std::string name;
    std::string host;
    bool is_dir = false;
};

// The entries a command argument names: with wildcards in its last part, the
// matching entries of its directory in sorted order; a directory, its entries
// when `dir_contents` is set, else itself; any other existing name, itself.
// Empty when nothing matches or the directory is not there.
std::vector<Entry> expand(std::string_view filespec, bool dir_contents);

// The entries of a host directory ("" = the current one), sorted by their
// bytes, without "." and "..".
std::vector<std::string> host_entries(const std::string& host_dir);

// host_dir + "/" + name without doubling a separator.
std::string host_join(const std::string& host_dir, const std::string& name);

// The last part of a host path.
std::string host_basename(const std::string& host);

}  // namespace dos::cmd
