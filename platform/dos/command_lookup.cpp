// The lookup of a command word: candidate names tried in each directory of
// the search order before any directory is listed.
#include "platform/dos/command_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/command_wild.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/paths.hpp"

namespace dos::cmd {

namespace {

bool iends_with(std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && iequal(s.substr(s.size() - tail.size()), tail);
}

bool has_extension(std::string_view word) {
    size_t dot = word.rfind('.');
    return dot != std::string_view::npos && dot > 0;
}

// The directories searched for a bare word after the current one: BRELK's
// directory (none when no BRELK.INI was read), then PATH.
std::vector<std::string> search_dirs() {
    std::vector<std::string> dirs;
    if (const std::string& own = brelk_directory(); !own.empty()) dirs.push_back(own);
    for (std::string& dir : path_directories()) dirs.push_back(std::move(dir));
    return dirs;
}

// The host directory `dir` stands for ("" = the current one), absolute, with
// `cwd` the current one.
std::string absolute_dir(const std::string& dir, const std::string& cwd) {
    if (!dir.empty() && dir[0] == '/') return dir;
    if (cwd.empty()) return "";
    return dir.empty() ? cwd : detail::join_host(cwd, dir);
}

// The program `name` names in absolute host directory `base`, when that is a
// file that can be run.
std::optional<Program> program_at(const std::string& base, const std::string& name) {
    std::string host = detail::join_host(base, name);
    if (auto kind = program_kind(host)) return Program{host, *kind};
    return std::nullopt;
}

// A word's candidates in one directory (`base`, its absolute form): each as
// written and in upper case first, then, only when none of those is there,
// without regard to case. The names are tried in one buffer holding the
// directory: no path is built for a name that is not there.
std::optional<Program> search_dir(const std::string& dir, const std::string& base,
                                  std::string_view word,
                                  const std::vector<std::string>& candidates) {
    if (base.empty()) return std::nullopt;
    std::string host = base;
    if (host.back() != '/') host += '/';
    const size_t stem = host.size();
    for (const std::string& name : candidates) {
        host.resize(stem);
        host += name;
        if (auto kind = program_kind(host)) return Program{std::move(host), *kind};
        bool lower = false;
        for (size_t i = stem; i < host.size(); ++i)
            if (host[i] >= 'a' && host[i] <= 'z') {
                host[i] = static_cast<char>(host[i] - 'a' + 'A');
                lower = true;
            }
        if (lower)
            if (auto kind = program_kind(host)) return Program{std::move(host), *kind};
    }
    for (const std::string& name : candidates)
        if (auto match = detail::find_ignoring_case(dir, name, false))
            if (auto found = program_at(base, *match)) return found;
    // X.EXE and X.COM also stand for the host program X.
    if (iends_with(word, ".exe") || iends_with(word, ".com")) {
        std::string bare(word.substr(0, word.size() - 4));
        if (auto match = detail::match_entry(dir, bare))
            if (auto found = program_at(base, *match); found && found->kind == ProgramKind::host)
                return found;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> path_directories() {
    std::vector<std::string> dirs;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view part = rest.substr(0, colon);
        if (!part.empty()) dirs.emplace_back(part);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return dirs;
}

std::vector<std::string> candidate_names(std::string_view word) {
    if (has_extension(word)) return {std::string(word)};
    // The extension in the word's case: "dark.com", "DARK.COM".
    const bool lower_case =
        word.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos;
    std::vector<std::string> names;
    names.reserve(4);
    static constexpr std::string_view kLower[] = {".com", ".exe", ".bat"};
    static constexpr std::string_view kUpper[] = {".COM", ".EXE", ".BAT"};
    for (std::string_view ext : lower_case ? kLower : kUpper) {
        std::string& name = names.emplace_back();
        name.reserve(word.size() + ext.size());
        name.append(word).append(ext);
    }
    names.emplace_back(word);
    return names;
}

std::optional<ProgramKind> program_kind(const std::string& host) {
    struct stat st;
    // Most names tried are not there: a stat tells so more cheaply than an
    // open, and nothing but a regular file is opened.
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A program that may be run but not read is a host program.
        if (errno != EACCES || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        if (::access(host.c_str(), X_OK) == 0) return ProgramKind::host;
        return std::nullopt;
    }
    unsigned char head[4] = {};
    ssize_t n = 0;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool batch = iends_with(host, ".bat");
    if (regular && !batch) n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (!regular) return std::nullopt;
    if (batch) return ProgramKind::batch;
    const bool mz = n >= 2 && head[0] == 'M' && head[1] == 'Z';
    const bool elf = n >= 4 && std::memcmp(head,
                                           "\x7f"
                                           "ELF",
                                           4) == 0;
    const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    if (mz || (iends_with(host, ".com") && !elf && !script)) return ProgramKind::dos;
    if (::access(host.c_str(), X_OK) == 0) return ProgramKind::host;
    return std::nullopt;
}

std::optional<Program> find_program(std::string_view word) {
    if (word.empty() || word.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string cwd = detail::host_cwd();
    bool drive = word.size() >= 2 && word[1] == ':';
    if (drive || word.find_first_of("\\/") != std::string_view::npos) {
        PathParts p = split_last(word);
        if (p.last.empty()) return std::nullopt;
        std::string dir = p.dir.empty() ? std::string() : resolve(p.dir);
        if (!p.dir.empty() && dir.empty()) return std::nullopt;
        return search_dir(dir, absolute_dir(dir, cwd), p.last, candidate_names(p.last));
    }
    // The same names are tried in each directory of the order.
    const std::vector<std::string> candidates = candidate_names(word);
    if (auto found = search_dir("", cwd, word, candidates)) return found;
    // A directory met again in the order (PATH naming the current one) would
    // give the same answer: it is searched once.
    std::vector<std::string> searched = {cwd};
    for (const std::string& dir : search_dirs()) {
        std::string base = absolute_dir(dir, cwd);
        if (std::find(searched.begin(), searched.end(), base) != searched.end()) continue;
        if (auto found = search_dir(dir, base, word, candidates)) return found;
        searched.push_back(std::move(base));
    }
    return std::nullopt;
}

}  // namespace dos::cmd
