// The backup of replaced and removed files: dated folders below BRELK's
// directory, each with its records, pruned when a folder is made. See
// backup.hpp.
#include "platform/dos/backup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/output.hpp"
#include "platform/dos/paths.hpp"

namespace dos::detail {

namespace {

constexpr const char* kRecords = ".brelk-kept";
constexpr const char* kLock = ".lock";
constexpr int kFolderVariants = 1000;     // -001 to -999 after the plain stamp
constexpr long kRecordsMax = 256L << 20;  // records read of one folder at most
constexpr int kTreeDepth = 256;           // directories below a kept one at most

std::mutex g_lock;  // the threads of one process (pullfile's) keep one at a time
BackupLimits g_limits;

// The last keep_file of this thread, for unkeep_last.
thread_local std::string t_last_kept;

// A descriptor closed at the end of its scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

int open_dir_at(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The absolute host path of `host`, ".", ".." and doubled separators taken out.
std::string absolute(const std::string& host) {
    std::string full = !host.empty() && host[0] == '/' ? host : join_host(host_cwd(), host);
    std::vector<std::string> parts;
    for (std::string& part : split_components(full)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// The rest of `path` below directory `dir` ("" for dir itself), or nothing.
std::optional<std::string> below(const std::string& dir, const std::string& path) {
    if (dir == "/") return path.substr(1);
    if (path.compare(0, dir.size(), dir) != 0) return std::nullopt;
    if (path.size() == dir.size()) return std::string();
    if (path[dir.size()] != '/') return std::nullopt;
    return path.substr(dir.size() + 1);
}

// A path of BRELK's directory that the suite writes for itself only.
bool is_scratch(const std::vector<std::string>& parts) {
    if (parts.empty()) return true;
    if (iequal(parts[0], "temp") || iequal(parts[0], "brqtest")) return true;
    if (parts.size() == 1) return iequal(parts[0], "brelk.run") || iequal(parts[0], "gobx$$$.bat");
    if (parts.size() == 3 && iequal(parts[0], "gobdata") && parts[1].size() > 4 &&
        iequal(std::string_view(parts[1]).substr(parts[1].size() - 4), ".gox"))
        return iequal(parts[2], "gobx$$$.bat") || iequal(parts[2], "pullfile.exe") ||
               iequal(parts[2], "pullfile");
    return false;
}

std::string joined(const std::vector<std::string>& parts, size_t from = 0) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (!out.empty()) out += '/';
        out += parts[i];
    }
    return out;
}

// Makes the directories of `rel` (all but its last part) below dir: a
// handle of the last, or -1.
int make_parents(int dir, const std::string& rel) {
    std::vector<std::string> parts = split_components(rel);
    int at = ::dup(dir);
    for (size_t i = 0; at >= 0 && i + 1 < parts.size(); ++i) {
        if (::mkdirat(at, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            ::close(at);
            return -1;
        }
        int next = open_dir_at(at, parts[i].c_str());
        const int e = errno;
        ::close(at);
        errno = e;
        at = next;
    }
    return at;
}

std::string last_part(const std::string& rel) {
    auto slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// Copies the data of one open file to another; false (errno set) on failure.
bool copy_data(int in, int out) {
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM)
            break;
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                return false;
            }
            done += w;
        }
    }
}

// A copy of regular file `in` as `name` in dir, whole or not at all, with
// its permissions and times.
bool copy_file_to(int in, int dir, const std::string& name) {
    struct stat st;
    if (::fstat(in, &st) != 0) return false;
    const std::string temp = "." + name + ".brelk-tmp";
    ::unlinkat(dir, temp.c_str(), 0);
    Fd out(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    st.st_mode & 0777));
    if (out.fd < 0) return false;
    ::lseek(in, 0, SEEK_SET);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bool ok = copy_data(in, out.fd) && ::futimens(out.fd, times) == 0 && ::fsync(out.fd) == 0;
    const int e = errno;
    ok = ::close(out.fd) == 0 && ok;
    out.fd = -1;
    if (ok && ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return true;
    ::unlinkat(dir, temp.c_str(), 0);
    errno = ok ? errno : e;
    return false;
}

// Removes what `name` of dir is, a directory with all it holds, never
// following a link; depth bounded.
void remove_tree_at(int dir, const char* name, int depth = 0) {
    if (::unlinkat(dir, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    Fd sub(open_dir_at(dir, name));
    if (sub.fd >= 0 && depth < kTreeDepth) {
        std::vector<std::string> names;
        if (int copy = ::dup(sub.fd); copy >= 0) {
            if (DIR* d = ::fdopendir(copy)) {
                while (dirent* e = ::readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        names.emplace_back(e->d_name);
                ::closedir(d);
            } else {
                ::close(copy);
            }
        }
        for (const std::string& n : names) remove_tree_at(sub.fd, n.c_str(), depth + 1);
    }
    ::unlinkat(dir, name, AT_REMOVEDIR);
}

// The bytes of the named regular files of directory `dir`. A directory of
// many (an extraction's tree) is looked at by a few threads at once: a look
// at a file costs a system call, and such calls go on side by side.
std::uint64_t files_bytes(int dir, const std::vector<std::string>& names) {
    constexpr std::size_t kPerThread = 1024;
    auto part = [&](std::size_t from, std::size_t to) {
        std::uint64_t bytes = 0;
        struct stat st;
        for (std::size_t i = from; i < to; ++i)
            if (::fstatat(dir, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                bytes += static_cast<std::uint64_t>(st.st_size);
        return bytes;
    };
    const std::size_t threads =
        g_limits.delete_here ? 1 : std::min<std::size_t>(8, names.size() / kPerThread + 1);
    const std::size_t share = (names.size() + threads - 1) / threads;
    std::vector<std::uint64_t> totals(threads, 0);
    std::vector<std::thread> others;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t from = t * share, to = std::min(names.size(), from + share);
        try {
            others.emplace_back([&, t, from, to] { totals[t] = part(from, to); });
        } catch (const std::system_error&) {
            totals[t] = part(from, to);
        }
    }
    totals[0] = part(0, std::min(names.size(), share));
    for (std::thread& t : others) t.join();
    std::uint64_t total = 0;
    for (std::uint64_t b : totals) total += b;
    return total;
}

// The bytes of the regular files of a tree (a file: its own), links not
// followed; depth bounded.
std::uint64_t tree_bytes(int dir, const char* name, int depth = 0) {
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
    if (!S_ISDIR(st.st_mode) || depth >= kTreeDepth) return 0;
    Fd sub(open_dir_at(dir, name));
    if (sub.fd < 0) return 0;
    int copy = ::dup(sub.fd);
    DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!d) {
        if (copy >= 0) ::close(copy);
        return 0;
    }
    std::uint64_t total = 0;
    std::vector<std::string> files;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (e->d_type == DT_REG)
            files.emplace_back(e->d_name);
        else if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)
            total += tree_bytes(sub.fd, e->d_name, depth + 1);
    }
    ::closedir(d);
    return total + files_bytes(sub.fd, files);
}

// Copies the tree (or file, or link) `name` of dir as `to` in dir `into`.
bool copy_tree(int dir, const char* name, int into, const std::string& to, int depth = 0) {
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        Fd in(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        return in.fd >= 0 && copy_file_to(in.fd, into, to);
    }
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = ::readlinkat(dir, name, target, sizeof target - 1);
        if (n < 0) return false;
        target[n] = 0;
        return ::symlinkat(target, into, to.c_str()) == 0;
    }
    if (!S_ISDIR(st.st_mode)) return true;  // a device or a pipe: nothing to keep
    if (depth >= kTreeDepth) {
        errno = ELOOP;
        return false;
    }
    if (::mkdirat(into, to.c_str(), st.st_mode & 0777) != 0) return false;
    Fd from(open_dir_at(dir, name)), there(open_dir_at(into, to.c_str()));
    if (from.fd < 0 || there.fd < 0) return false;
    std::vector<std::string> names;
    int copy = ::dup(from.fd);
    DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!d) {
        if (copy >= 0) ::close(copy);
        return false;
    }
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names)
        if (!copy_tree(from.fd, n.c_str(), there.fd, n, depth + 1)) return false;
    return true;
}

// ---- Folders and records ------------------------------------------------------

struct Record {
    char kind = 'f';  // 'f' a file, 'd' a directory
    std::uint64_t bytes = 0;
    std::string path;
};

void append_record(int folder, const Record& r) {
    Fd f(::openat(folder, kRecords, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (f.fd < 0) return;
    char head[32];
    int n = std::snprintf(head, sizeof head, "%c%llu ", r.kind,
                          static_cast<unsigned long long>(r.bytes));
    std::string line(head, static_cast<size_t>(n));
    line += r.path;
    line += '\0';
    (void)!::write(f.fd, line.data(), line.size());
}

// The records of a folder; only the first when `first_only`.
std::vector<Record> read_records(int folder, bool first_only = false) {
    std::vector<Record> out;
    Fd f(::openat(folder, kRecords, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return out;
    std::string text(static_cast<size_t>(std::min<long>(st.st_size, kRecordsMax)), '\0');
    if (first_only) text.resize(std::min<size_t>(text.size(), 8192));
    ssize_t n = ::pread(f.fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        size_t blank = line.find(' ');
        if (line.size() < 3 || (line[0] != 'f' && line[0] != 'd') || blank == std::string::npos ||
            blank + 1 >= line.size())
            continue;
        Record r;
        r.kind = line[0];
        r.bytes = std::strtoull(std::string(line.substr(1, blank - 1)).c_str(), nullptr, 10);
        r.path = std::string(line.substr(blank + 1));
        out.push_back(std::move(r));
        if (first_only) break;
    }
    return out;
}

bool is_folder_name(std::string_view n) {
    // 2027-01-05_14-03-22, optionally -NNN
    static constexpr std::string_view kShape = "dddd-dd-dd_dd-dd-dd";
    if (n.size() != kShape.size() && n.size() != kShape.size() + 4) return false;
    for (size_t i = 0; i < n.size(); ++i) {
        const char want = i < kShape.size() ? kShape[i] : i == kShape.size() ? '-' : 'd';
        if (want == 'd' ? n[i] < '0' || n[i] > '9' : n[i] != want) return false;
    }
    return true;
}

std::vector<std::string> folder_names(int root) {
    std::vector<std::string> names;
    int copy = ::dup(root);
    DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!d) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    // The duplicate shares the handle's offset, at the end after a reading.
    ::rewinddir(d);
    while (dirent* e = ::readdir(d))
        if (is_folder_name(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string stamp_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string variant(const std::string& stamp, int i) {
    if (i == 0) return stamp;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "-%03d", i);
    return stamp + suffix;
}

// Whether `rel` can go into an existing folder: nothing of its path there
// but directories, and no directory kept whole there (such a folder holds
// that one alone).
bool fits_in(int folder, const std::string& rel) {
    std::vector<Record> first = read_records(folder, true);
    if (!first.empty() && first[0].kind == 'd') return false;
    std::vector<std::string> parts = split_components(rel);
    std::string at;
    for (size_t i = 0; i < parts.size(); ++i) {
        at = join_host(at, parts[i]);
        struct stat st;
        if (::fstatat(folder, at.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        if (i + 1 == parts.size() || !S_ISDIR(st.st_mode)) return false;
    }
    return false;
}

// The backup root, made, and locked against other processes for the life
// of this object.
struct Root {
    Fd dir, lock;
    bool open() {
        const std::string host = backup_root();
        if (host.empty()) {
            errno = ENOENT;
            return false;
        }
        std::string at;
        for (const std::string& part : split_components(host)) {
            at += "/" + part;
            if (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) return false;
        }
        dir.fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir.fd < 0) return false;
        lock.fd = ::openat(dir.fd, kLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (lock.fd < 0) return false;
        while (::flock(lock.fd, LOCK_EX) != 0)
            if (errno != EINTR) return false;
        return true;
    }
};

// The newest folder of this process, to spare a reading of the root.
std::string g_newest;

// A folder for rel: the newest of this second's when it can take it, else
// a new one after it (always a new one for a directory), so that the
// folders' names keep the order of the keeping. `made`: it was made now.
int choose_folder(int root, const std::string& rel, bool whole_dir, std::string& name, bool& made) {
    const std::string stamp = stamp_now();
    int newest = -1;
    struct stat st;
    if (g_newest.compare(0, stamp.size(), stamp) == 0 &&
        ::fstatat(root, g_newest.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        newest =
            g_newest.size() == stamp.size() ? 0 : std::atoi(g_newest.c_str() + stamp.size() + 1);
    } else {
        for (const std::string& f : folder_names(root))
            if (f.compare(0, stamp.size(), stamp) == 0)
                newest = f.size() == stamp.size() ? 0 : std::atoi(f.c_str() + stamp.size() + 1);
    }
    if (newest >= 0 && !whole_dir) {
        name = variant(stamp, newest);
        int folder = open_dir_at(root, name.c_str());
        if (folder >= 0 && fits_in(folder, rel)) {
            made = false;
            g_newest = name;
            return folder;
        }
        if (folder >= 0) ::close(folder);
    }
    for (int i = newest + 1; i < kFolderVariants; ++i) {
        name = variant(stamp, i);
        if (::mkdirat(root, name.c_str(), 0777) == 0) {
            made = true;
            g_newest = name;
            return open_dir_at(root, name.c_str());
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// ---- Dropping ---------------------------------------------------------------
//
// A dropped version leaves its place by one rename into `.dropped` of the
// root; a process of its own, detached, at the lowest priority, deletes what
// lies there, so that a keeping never waits for the deletion of a large tree.

constexpr const char* kDropped = ".dropped";

// Moves `name` of dir into the dropped directory under a name of its own;
// removed at once where it cannot be moved.
void drop_entry(int dir, const char* name, int dropped) {
    static unsigned counter = 0;
    char unique[64];
    std::snprintf(unique, sizeof unique, "%ld-%d-%u", static_cast<long>(std::time(nullptr)),
                  static_cast<int>(::getpid()), counter++);
    if (dropped < 0 || ::renameat(dir, name, dropped, unique) != 0) remove_tree_at(dir, name);
}

// Empties directory fd with system calls alone (it runs in a child of a
// process that may have had threads); depth bounded.
void empty_directory(int fd, int depth) {
    alignas(8) char buf[8192];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(fd, 0, SEEK_SET) != 0) return;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                struct Entry {
                    ino64_t ino;
                    off64_t off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                const Entry* e = reinterpret_cast<const Entry*>(buf + at);
                at += e->reclen;
                const char* name = e->name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth < 64) {
                    const int sub = open_dir_at(fd, name);
                    if (sub >= 0) {
                        empty_directory(sub, depth + 1);
                        ::close(sub);
                    }
                }
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
    }
}

// Starts the deletion of what was dropped, in a process that outlives this
// one and holds none of its files.
void delete_dropped(const std::string& root) {
    if (g_limits.delete_here) {
        const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int dropped = top < 0 ? -1 : open_dir_at(top, kDropped);
        if (dropped >= 0 && ::flock(dropped, LOCK_EX | LOCK_NB) == 0) empty_directory(dropped, 0);
        if (dropped >= 0) ::close(dropped);
        if (top >= 0) ::close(top);
        return;
    }
    const pid_t child = ::fork();
    if (child < 0) return;  // left for the next pruning
    if (child == 0) {
        if (::fork() != 0) ::_exit(0);
        // System calls only from here on.
        if (::syscall(SYS_close_range, 0u, ~0u, 0) != 0)
            for (int fd = 0; fd < 1024; ++fd) ::close(fd);
        ::setpriority(PRIO_PROCESS, 0, 19);
        const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int dropped = top < 0 ? -1 : open_dir_at(top, kDropped);
        // One deleter at a time; one that runs empties what comes meanwhile.
        if (dropped >= 0 && ::flock(dropped, LOCK_EX | LOCK_NB) == 0) empty_directory(dropped, 0);
        ::_exit(0);
    }
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// The records and what they name in one folder, rewritten without `drop`;
// a folder left without records is dropped whole.
void drop_records(int root, const std::string& name, const std::vector<Record>& keep,
                  const std::vector<Record>& drop, int dropped) {
    if (keep.empty()) {
        drop_entry(root, name.c_str(), dropped);
        return;
    }
    Fd folder(open_dir_at(root, name.c_str()));
    if (folder.fd < 0) return;
    for (const Record& r : drop) {
        drop_entry(folder.fd, r.path.c_str(), dropped);
        // Directories left empty go, up to the folder.
        std::string parent = r.path;
        for (auto slash = parent.rfind('/'); slash != std::string::npos && slash > 0;
             slash = parent.rfind('/')) {
            parent.resize(slash);
            if (::unlinkat(folder.fd, parent.c_str(), AT_REMOVEDIR) != 0) break;
        }
    }
    std::string text;
    for (const Record& r : keep) {
        char head[32];
        int n = std::snprintf(head, sizeof head, "%c%llu ", r.kind,
                              static_cast<unsigned long long>(r.bytes));
        text.append(head, static_cast<size_t>(n));
        text += r.path;
        text += '\0';
    }
    const char* next = ".brelk-kept.new";
    ::unlinkat(folder.fd, next, 0);
    Fd f(::openat(folder.fd, next, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (f.fd < 0 || ::write(f.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return;
    ::renameat(folder.fd, next, folder.fd, kRecords);
}

// Drops the oldest versions beyond the caps, never a path's newest one.
void prune(int root, const std::string& root_path) {
    struct Version {
        size_t folder;
        Record record;
        bool dropped = false;
    };
    std::vector<std::string> folders = folder_names(root);
    std::vector<Version> versions;  // oldest first
    std::vector<bool> has_records(folders.size(), false);
    for (size_t i = 0; i < folders.size(); ++i) {
        Fd folder(open_dir_at(root, folders[i].c_str()));
        if (folder.fd < 0) continue;
        for (Record& r : read_records(folder.fd)) {
            struct stat st;
            if (::fstatat(folder.fd, r.path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            has_records[i] = true;
            versions.push_back({i, std::move(r)});
        }
    }
    std::map<std::string, std::vector<size_t>> by_path;
    for (size_t i = 0; i < versions.size(); ++i) by_path[versions[i].record.path].push_back(i);
    const size_t most = static_cast<size_t>(std::max(1, g_limits.versions));
    for (auto& [path, list] : by_path)
        for (size_t k = 0; k + most < list.size(); ++k) versions[list[k]].dropped = true;

    std::uint64_t total = 0;
    for (const Version& v : versions)
        if (!v.dropped) total += v.record.bytes;
    std::uint64_t cap = g_limits.bytes;
    struct statvfs fs;
    if (::fstatvfs(root, &fs) == 0) {
        const std::uint64_t free_bytes =
            static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
        cap = std::min(cap, free_bytes / 100 * static_cast<std::uint64_t>(g_limits.free_percent));
    }
    for (size_t i = 0; i < versions.size() && total > cap; ++i) {
        Version& v = versions[i];
        if (v.dropped || by_path[v.record.path].back() == i) continue;
        v.dropped = true;
        total -= v.record.bytes;
    }

    // Each folder with a dropped version is rewritten; a folder left
    // without records goes.
    std::vector<std::vector<Record>> keep(folders.size()), drop(folders.size());
    for (Version& v : versions) (v.dropped ? drop : keep)[v.folder].push_back(std::move(v.record));
    bool any = false;
    for (size_t i = 0; i < folders.size(); ++i) any = any || !has_records[i] || !drop[i].empty();
    if (!any) return;
    ::mkdirat(root, kDropped, 0777);
    Fd dropped(open_dir_at(root, kDropped));
    for (size_t i = 0; i < folders.size(); ++i) {
        if (!has_records[i])  // made by a run killed before its record: holds nothing kept
            drop_entry(root, folders[i].c_str(), dropped.fd);
        else if (!drop[i].empty())
            drop_records(root, folders[i], keep[i], drop[i], dropped.fd);
    }
    delete_dropped(root_path);
}

}  // namespace

void set_backup_limits(const BackupLimits& limits) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_limits = limits;
}

std::string backup_root() {
    const std::string& brelk = brelk_directory();
    if (!brelk.empty()) return join_host(brelk, "backup");
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return join_host(data, "brelk/backup");
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return join_host(home, ".local/share/brelk/backup");
    return {};
}

std::string backup_path_of(const std::string& host) {
    const std::string path = absolute(host);
    const std::string root = backup_root();
    if (root.empty() || below(absolute(root), path)) return {};
    std::vector<std::string> parts = split_components(path);
    if (parts.empty() || is_temporary_name(parts.back()) || iequal(parts.back(), "testlevl.gob"))
        return {};
    if (const std::string& brelk = brelk_directory(); !brelk.empty()) {
        if (auto rel = below(brelk, path)) {
            std::vector<std::string> inside = split_components(*rel);
            return is_scratch(inside) ? std::string() : joined(inside);
        }
    }
    char best = 0;
    size_t longest = 0;
    std::string rest;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const DriveDir* d = drive_dir(letter);
        if (!d) continue;
        auto rel = below(d->root, path);
        if (rel && (best == 0 || d->root.size() > longest)) {
            best = letter;
            longest = d->root.size();
            rest = *rel;
        }
    }
    if (best) return rest.empty() ? std::string(1, best) : std::string(1, best) + "/" + rest;
    return "host" + path;
}

bool keep_file(int dir, const std::string& name, const std::string& host) {
    t_last_kept.clear();
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return true;  // nothing or no regular file: nothing to keep
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string rel = backup_path_of(host);
    if (rel.empty()) return true;
    Root root;
    if (!root.open()) return false;
    std::string folder_name;
    bool made = false;
    Fd folder(choose_folder(root.dir.fd, rel, false, folder_name, made));
    if (folder.fd < 0) return false;
    Fd parent(make_parents(folder.fd, rel));
    if (parent.fd < 0) return false;
    const std::string leaf = last_part(rel);
    append_record(folder.fd, {'f', static_cast<std::uint64_t>(st.st_size), rel});
    // A file with other names would change with them: copied instead.
    bool kept = st.st_nlink == 1 && ::linkat(dir, name.c_str(), parent.fd, leaf.c_str(), 0) == 0;
    if (!kept) {
        Fd in(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        kept = in.fd >= 0 && copy_file_to(in.fd, parent.fd, leaf);
    }
    if (!kept) return false;
    t_last_kept = join_host(join_host(backup_root(), folder_name), rel);
    if (made) prune(root.dir.fd, backup_root());
    return true;
}

bool keep_host_file(const std::string& host) {
    auto slash = host.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : host.substr(0, slash);
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    Fd at(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.fd < 0) return errno == ENOENT;
    return keep_file(at.fd, name, host);
}

void unkeep_last() {
    if (!t_last_kept.empty()) ::unlink(t_last_kept.c_str());
    t_last_kept.clear();
}

Moved move_into_backup(const std::string& host) {
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return Moved::not_kept;
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string rel = backup_path_of(host);
    if (rel.empty()) return Moved::not_kept;
    Root root;
    if (!root.open()) return Moved::failed;
    const bool whole_dir = S_ISDIR(st.st_mode);
    std::string folder_name;
    bool made = false;
    Fd folder(choose_folder(root.dir.fd, rel, whole_dir, folder_name, made));
    if (folder.fd < 0) return Moved::failed;
    Fd parent(make_parents(folder.fd, rel));
    if (parent.fd < 0) return Moved::failed;
    const std::string leaf = last_part(rel);
    const std::uint64_t bytes =
        whole_dir ? tree_bytes(AT_FDCWD, host.c_str()) : static_cast<std::uint64_t>(st.st_size);
    append_record(folder.fd, {whole_dir ? 'd' : 'f', bytes, rel});
    bool moved = ::renameat(AT_FDCWD, host.c_str(), parent.fd, leaf.c_str()) == 0;
    if (!moved && errno == EXDEV) {
        // Another file system: copied whole, then removed.
        moved = copy_tree(AT_FDCWD, host.c_str(), parent.fd, leaf);
        if (!moved) {
            const int e = errno;
            remove_tree_at(parent.fd, leaf.c_str());
            errno = e;
        } else if (whole_dir) {
            remove_tree_at(AT_FDCWD, host.c_str());
        } else if (::unlink(host.c_str()) != 0) {
            const int e = errno;
            remove_tree_at(parent.fd, leaf.c_str());
            errno = e;
            moved = false;
        }
    }
    if (!moved) return Moved::failed;
    if (made) prune(root.dir.fd, backup_root());
    return Moved::kept;
}

}  // namespace dos::detail
