// DOS wildcard matching (name and extension apart), masks for copy and ren
// targets, and the expansion of a pattern into directory entries.
#include "platform/dos/command_wild.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <span>

#include "platform/dos/dir_entries.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/output.hpp"
#include "platform/dos/paths.hpp"

namespace dos::cmd {

namespace {

// One part against its pattern, by a table of prefixes (no backtracking
// blow-up on patterns with many stars).
bool part_match(std::string_view p, std::string_view s) {
    // ok[j]: pattern prefix so far matches s[0..j). A directory entry's name
    // fits the buffers on the stack.
    constexpr size_t kOnStack = 256;
    char ok_stack[kOnStack + 1], next_stack[kOnStack + 1];
    std::vector<char> ok_heap, next_heap;
    if (s.size() > kOnStack) {
        ok_heap.resize(s.size() + 1);
        next_heap.resize(s.size() + 1);
    }
    std::span<char> ok(ok_heap.empty() ? ok_stack : ok_heap.data(), s.size() + 1);
    std::span<char> next(next_heap.empty() ? next_stack : next_heap.data(), s.size() + 1);
    std::fill(ok.begin(), ok.end(), 0);
    ok[0] = 1;
    for (size_t i = 0; i < p.size(); ++i) {
        std::fill(next.begin(), next.end(), 0);
        char pc = p[i];
        for (size_t j = 0; j <= s.size(); ++j) {
            if (!ok[j]) continue;
            if (pc == '*') {
                for (size_t k = j; k <= s.size(); ++k) next[k] = 1;
                break;
            }
            if (pc == '?') {
                if (j < s.size())
                    next[j + 1] = 1;
                else
                    next[j] = 1;  // `?` matches nothing at the end of a part
            } else if (j < s.size() && fold(s[j]) == fold(pc)) {
                next[j + 1] = 1;
            }
        }
        std::swap(ok, next);
    }
    return ok[s.size()] != 0;
}

void split_ext(std::string_view name, std::string_view& base, std::string_view& ext) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        base = name;
        ext = {};
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

std::string mask_part(std::string_view mask, std::string_view part) {
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '*') {
            if (i < part.size()) out.append(part.substr(i));
            break;
        }
        if (mask[i] == '?') {
            if (i < part.size()) out += part[i];
        } else {
            out += mask[i];
        }
    }
    return out;
}

}  // namespace

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool wild_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;
    if (pattern.find('.') == std::string_view::npos) return part_match(pattern, name);
    std::string_view pb, pe, nb, ne;
    split_ext(pattern, pb, pe);
    split_ext(name, nb, ne);
    return part_match(pb, nb) && part_match(pe, ne);
}

std::string apply_mask(std::string_view mask, std::string_view name) {
    if (mask.find('.') == std::string_view::npos) return mask_part(mask, name);
    std::string_view mb, me, nb, ne;
    split_ext(mask, mb, me);
    split_ext(name, nb, ne);
    std::string base = mask_part(mb, nb);
    std::string ext = mask_part(me, ne);
    return ext.empty() ? base : base + "." + ext;
}

PathParts split_last(std::string_view path) {
    size_t sep = path.find_last_of("\\/");
    bool drive =
        path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
    if (sep == std::string_view::npos) {
        if (drive) return {std::string(path.substr(0, 2)), std::string(path.substr(2))};
        return {"", std::string(path)};
    }
    std::string dir(path.substr(0, sep));
    // "\x" and "C:\x": the root stays a root.
    if (dir.empty() || (dir.size() == 2 && drive)) dir = std::string(path.substr(0, sep + 1));
    return {dir, std::string(path.substr(sep + 1))};
}

namespace {

// An entry of a directory and its type as the listing tells it (DT_*).
struct Listed {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    bool operator<(const Listed& o) const { return name < o.name; }
};

// The entries of host_dir in sorted order, without "." and "..".
std::vector<Listed> listed_entries(const std::string& host_dir) {
    std::vector<Listed> names;
    detail::for_each_entry(host_dir.empty() ? "." : host_dir.c_str(),
                           [&](std::string_view n, unsigned char type) {
                               if (!detail::is_temporary_name(n))
                                   names.push_back({std::string(n), type});
                           });
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> host_entries(const std::string& host_dir) {
    std::vector<std::string> names;
    for (Listed& e : listed_entries(host_dir)) names.push_back(std::move(e.name));
    return names;
}

std::string host_join(const std::string& host_dir, const std::string& name) {
    if (host_dir.empty() || host_dir == ".") return name;
    if (host_dir.back() == '/') return host_dir + name;
    return host_dir + "/" + name;
}

std::string host_basename(const std::string& host) {
    std::string h = host;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    size_t sep = h.rfind('/');
    return sep == std::string::npos ? h : h.substr(sep + 1);
}

std::vector<Entry> expand(std::string_view filespec, bool dir_contents) {
    std::vector<Entry> out;
    auto is_directory = [](const std::string& host) {
        struct stat st;
        return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    // A directory's matching entries; only a link (or a file system that
    // does not tell types) is asked what it is.
    auto list = [&](const std::string& dir, std::string_view pattern) {
        for (Listed& e : listed_entries(dir)) {
            if (!wild_match(pattern, e.name)) continue;
            std::string host = host_join(dir, e.name);
            const bool directory =
                e.type == DT_DIR ||
                ((e.type == DT_LNK || e.type == DT_UNKNOWN) && is_directory(host));
            out.push_back({std::move(e.name), std::move(host), directory});
        }
    };

    PathParts parts = split_last(filespec);
    if (has_wildcards(parts.last)) {
        if (has_wildcards(parts.dir)) return out;
        std::string dir = parts.dir.empty() ? std::string(".") : resolve(parts.dir);
        if (dir.empty() || !is_directory(dir)) return out;
        list(dir, parts.last);
        return out;
    }
    if (filespec.empty()) return out;
    // Resolved once: what it names, whether that exists and is a directory.
    detail::Resolved r = detail::resolve_full(filespec, false);
    if (r.host.empty() || (r.absent && !r.null_device)) return out;
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0) return out;
    const bool directory = S_ISDIR(st.st_mode);
    if (dir_contents && directory) {
        list(r.host, "*");
        return out;
    }
    std::string name = host_basename(r.host);
    out.push_back({std::move(name), std::move(r.host), directory});
    return out;
}

}  // namespace dos::cmd
