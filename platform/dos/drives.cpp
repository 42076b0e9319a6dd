// Drive letters, the current drive and a current directory per drive.
//
// The table comes from the [DOS-DRIVES] section of BRELK.INI (found without
// regard to case) in the host's current directory at the first call, read
// again after reset_drives, with the reader of every other setting. Lines
// "C=/home/me/dos/c" map a letter (either case, the upper-case line first) to
// a host directory, the value taken exactly as written; a relative directory
// counts from the one holding BRELK.INI; the first line for a letter wins; an
// empty value, or one too long for the reader, leaves the letter unmapped.
//
// The host's current directory is the current drive's directory, so child
// processes inherit it. The current drive is the one the host directory lies
// on (the longest root wins at start, the drive last made current after
// that); when the host directory moves off every mapped root, there is no
// current drive (0) until it moves back or a drive is made current.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos.hpp"
#include "platform/dos/ini_scan.hpp"
#include "platform/dos/output.hpp"
#include "platform/dos/paths.hpp"

namespace dos {
namespace detail {

namespace {

struct Drive : DriveDir {
    bool mapped = false;
};

struct Table {
    bool loaded = false;
    std::array<Drive, 26> drives;
    char current = 0;
    // The host directory and drive the current drive's directory was last
    // brought in line with: asked again only when the host's differs.
    std::string synced_cwd;
    char synced_current = 0;
};

Table& table() {
    static Table t;
    return t;
}

int index_of(char letter) {
    int c = std::toupper(static_cast<unsigned char>(letter));
    return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

std::string normalized_root(std::string value, const std::string& ini_dir) {
    for (char& c : value)
        if (c == '\\') c = '/';
    // An existing directory: its real path, links and dots resolved.
    const bool absolute = !value.empty() && value[0] == '/';
    const std::string whole = absolute ? value : ini_dir + "/" + value;
    if (char* real = absolute || !ini_dir.empty() ? ::realpath(whole.c_str(), nullptr) : nullptr) {
        std::string out(real);
        std::free(real);
        return out;
    }
    std::filesystem::path p(value);
    if (p.is_relative()) p = std::filesystem::path(ini_dir) / p;
    std::error_code ec;
    std::filesystem::path canon = std::filesystem::weakly_canonical(p, ec);
    std::string out = (ec ? p.lexically_normal() : canon).string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Each letter's line "C=/home/me/dos/c" (or "c=..."; the upper-case letter's
// line comes first), read as every other setting is read. A value that does
// not fit the reader's piece of a line would be cut into another directory:
// that drive is not ready.
void read_drive_section(Table& t, const std::string& cwd) {
    auto ini = match_entry("", "BRELK.INI");
    if (!ini) return;
    // A regular file only: a FIFO of that name must not make every program wait.
    int fd = open_in_place(*ini, O_RDONLY, false, false, 0);
    if (fd < 0) return;
    // Read once: the 52 keys below are each looked for from the start.
    std::string text;
    char chunk[1 << 14];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0 || text.empty()) return;
    std::FILE* f = ::fmemopen(text.data(), text.size(), "rb");
    if (!f) return;
    bool at_start = true;
    for (int i = 0; i < 26; ++i) {
        char value[256];
        IniFound found;
        for (char letter : {static_cast<char>('A' + i), static_cast<char>('a' + i)}) {
            const char key[2] = {letter, 0};
            // A letter whose "X=" is nowhere in the file has no line.
            const char line_start[2] = {letter, '='};
            if (text.find(std::string_view(line_start, 2)) == std::string::npos) continue;
            if (!at_start) std::rewind(f);
            at_start = false;
            found = ini_find(f, "DOS-DRIVES", key, value, sizeof value);
            if (found.length >= 0) break;
        }
        if (found.length <= 0 || !found.whole) continue;
        t.drives[i].mapped = true;
        t.drives[i].root = normalized_root(value, cwd);
    }
    std::fclose(f);
}

// The names of `path` below `root`, or nothing when it does not lie there.
std::optional<std::vector<std::string>> below(const std::string& root, const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (root != "/") {
        if (path.compare(0, root.size(), root) != 0) return std::nullopt;
        if (path.size() > root.size() && path[root.size()] != '/') return std::nullopt;
    }
    return split_components(std::string_view(path).substr(root == "/" ? 0 : root.size()));
}

// Brings the current drive and its directory in line with the host's.
void sync(Table& t) {
    if (!t.loaded) {
        t.loaded = true;
        (void)brelk_directory();  // told at the first look at the settings
        read_drive_section(t, host_cwd());
    }
    std::string cwd = host_cwd();
    if (t.current && t.current == t.synced_current && !cwd.empty() && cwd == t.synced_cwd) return;
    t.synced_cwd = cwd;
    if (t.current) {
        Drive& d = t.drives[t.current - 'A'];
        if (auto names = below(d.root, cwd)) {
            d.dir = std::move(*names);
            t.synced_current = t.current;
            return;
        }
    }
    t.current = 0;
    size_t longest = 0;
    for (int i = 0; i < 26; ++i) {
        Drive& d = t.drives[i];
        if (!d.mapped) continue;
        auto names = below(d.root, cwd);
        if (names && (t.current == 0 || d.root.size() > longest)) {
            t.current = static_cast<char>('A' + i);
            longest = d.root.size();
        }
    }
    if (t.current) t.drives[t.current - 'A'].dir = *below(t.drives[t.current - 'A'].root, cwd);
    t.synced_current = t.current;
}

std::string host_dir_of(const Drive& d) {
    std::string host = d.root;
    for (const auto& name : d.dir) host = join_host(host, name);
    return host;
}

}  // namespace

std::string host_cwd() {
    char path[4096];
    if (::getcwd(path, sizeof path)) return path;
    if (errno != ERANGE) return {};
    std::string buf(2 * sizeof path, '\0');
    while (buf.size() <= (1u << 20)) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return {};
}

const DriveDir* drive_dir(char letter) {
    Table& t = table();
    sync(t);
    int i = index_of(letter);
    if (i < 0 || !t.drives[i].mapped) return nullptr;
    return &t.drives[i];
}

char current_letter() {
    Table& t = table();
    sync(t);
    return t.current;
}

}  // namespace detail

bool set_drive(char letter) {
    detail::Table& t = detail::table();
    detail::sync(t);
    int i = detail::index_of(letter);
    if (i < 0 || !t.drives[i].mapped) return false;
    detail::Drive& d = t.drives[i];
    if (::chdir(detail::host_dir_of(d).c_str()) != 0) {
        // Its directory is gone: DOS would fall back to the root.
        if (::chdir(d.root.c_str()) != 0) return false;
        d.dir.clear();
    }
    t.current = static_cast<char>('A' + i);
    detail::sync(t);
    return true;
}

char current_drive() {
    return detail::current_letter();
}

bool chdir(std::string_view path) {
    detail::Table& t = detail::table();
    detail::sync(t);
    detail::Resolved r = detail::resolve_full(path, false);
    if (!r.ready || r.null_device || r.host.empty()) return false;
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (r.drive != 0 && r.drive != t.current) {
        // Another drive's directory changes; the current one stays.
        t.drives[r.drive - 'A'].dir = std::move(r.dir);
        return true;
    }
    if (::chdir(r.host.c_str()) != 0) return false;
    detail::sync(t);
    return true;
}

std::string getcwd() {
    detail::Table& t = detail::table();
    detail::sync(t);
    if (!t.current) return detail::host_cwd();
    std::string out = {t.current, ':', '\\'};
    const auto& dir = t.drives[t.current - 'A'].dir;
    for (size_t i = 0; i < dir.size(); ++i) {
        if (i) out += '\\';
        out += dir[i];
    }
    return out;
}

void reset_drives() {
    detail::table() = detail::Table{};
}

}  // namespace dos
