// The one writer: replacements through a temporary file beside the target,
// appends and changes in place that follow no link, inputs that are regular
// files. See output.hpp.
#include "platform/dos/output.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/dos/backup.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/folded_names.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/paths.hpp"

namespace dos::detail {
namespace {

// The host path the resolver gives for NUL: opened as it is, never replaced.
constexpr const char* kNullDevice = "/dev/null";

// An output being written. The names are used through a handle of their
// directory, so a change of the current directory meanwhile (a batch's cd
// while its output goes through ">") does not move them.
struct Pending {
    int dir = -1;
    std::string temp_name, target_name;
    std::string temp, target;  // as given, for the kept listings
    std::string host;          // the target's absolute host path, for the backup
    dev_t cwd_dev = 0;         // the current directory when the paths are relative
    ino_t cwd_ino = 0;
    bool exclusive = false;
    bool failed = false;
    pid_t owner = 0;
    // Of an OutputDirectory: its handle of the directory, kept open by it
    // (dir is not closed here); the file may have no name yet (unnamed), and
    // a file of the target's name was there when it was opened (replacing).
    std::shared_ptr<const int> shared_dir;
    bool unnamed = false;
    bool replacing = false;
};

void close_dir(const Pending& p) {
    if (!p.shared_dir) ::close(p.dir);
}

bool current_directory(dev_t& dev, ino_t& ino) {
    struct stat st;
    if (::stat(".", &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

// The kept listings are keyed by the paths as given: for relative ones only
// while the current directory is the one they were given in.
bool listings_apply(const Pending& p) {
    if (!p.target.empty() && p.target[0] == '/') return true;
    dev_t dev;
    ino_t ino;
    return current_directory(dev, ino) && dev == p.cwd_dev && ino == p.cwd_ino;
}

struct Registry {
    std::mutex lock;
    std::unordered_map<int, Pending> pending;       // by handle
    std::unordered_map<std::FILE*, bool*> streams;  // the drop flag of each stream
};

// Never destroyed: the exit handler below and late closes still use it.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// At a normal exit, outputs never closed are not whole: their temporary
// files go (a kill leaves them to the stale removal of the next writer).
void remove_unfinished() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& [fd, p] : r.pending)
        if (!p.unnamed && p.owner == ::getpid()) ::unlinkat(p.dir, p.temp_name.c_str(), 0);
}

void add_pending(int fd, Pending p) {
    static const bool registered = std::atexit(remove_unfinished) == 0;
    (void)registered;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.pending[fd] = std::move(p);
}

bool take_pending(int fd, Pending& out) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.pending.find(fd);
    if (it == r.pending.end()) return false;
    out = std::move(it->second);
    r.pending.erase(it);
    return true;
}

// Removes the temporary file and closes the directory handle.
void remove_temporary(const Pending& p) {
    int saved = errno;
    if (!p.unnamed) {
        const bool listed = !p.shared_dir && listings_apply(p);
        if (listed) before_change(p.temp);
        ::unlinkat(p.dir, p.temp_name.c_str(), 0);
        if (listed) after_hidden_change(p.temp);
    }
    close_dir(p);
    errno = saved;
}

// Links the file without a name of handle fd as `name` in dir: through the
// handle itself where the kernel allows that, else through /proc.
int link_unnamed(int fd, int dir, const char* name) {
    static std::atomic<bool> by_handle{true};
    if (by_handle.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return -1;
        by_handle.store(false, std::memory_order_relaxed);
    }
    char proc[48];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, dir, name, AT_SYMLINK_FOLLOW);
}

// ---- Temporary names ----------------------------------------------------------
//
// A named temporary of target NAME is `.NAME.brelk-tmp`, else the first free
// one of `.NAME.brelk-tmp.1` to `.63`. Its file is locked (flock) by its
// writer before it gets that name and until the name is gone, so a file of
// such a name that no process holds locked is a leftover of a killed run.

constexpr int kTemporaries = 64;
constexpr int kRetries = 4;  // of one name, against leftovers made meanwhile

std::string temporary_name(const std::string& target_name, int i) {
    std::string name = "." + target_name + ".brelk-tmp";
    if (i > 0) name += "." + std::to_string(i);
    return name;
}

// What is at name in dir, when no writer holds it, goes: a leftover file, or
// a link or a device no writer ever makes. False while a writer holds it
// (or it cannot be told).
bool remove_if_leftover(int dir, const char* name) {
    int probe = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        if (errno == ENOENT) return true;
        if (errno != ELOOP) return false;
        return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT;  // a link
    }
    struct stat mine, there;
    bool gone = false;
    if (::fstat(probe, &mine) == 0) {
        if (S_ISDIR(mine.st_mode)) {
            gone = false;
        } else if (!S_ISREG(mine.st_mode)) {
            gone = ::unlinkat(dir, name, 0) == 0;
        } else if (::flock(probe, LOCK_EX | LOCK_NB) == 0) {
            // Ours now; still the file of that name, it is a leftover.
            gone = ::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                   there.st_ino == mine.st_ino && there.st_dev == mine.st_dev &&
                   ::unlinkat(dir, name, 0) == 0;
        }
    }
    ::close(probe);
    return gone;
}

// Gives the locked file fd its temporary name in dir: linked there when it
// has no name yet (`own` empty), else renamed there from its private name
// `own`. The name, or "" (errno set).
std::string place_temporary(int dir, const std::string& target_name, int fd,
                            const std::string& own) {
    for (int i = 0; i < kTemporaries; ++i) {
        const std::string name = temporary_name(target_name, i);
        for (int attempt = 0; attempt < kRetries; ++attempt) {
            int placed;
            if (own.empty()) {
                placed = link_unnamed(fd, dir, name.c_str());
            } else {
                placed = ::renameat2(dir, own.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
                if (placed != 0 && errno == EINVAL) {  // no such rename here: link and unlink
                    placed = ::linkat(dir, own.c_str(), dir, name.c_str(), 0);
                    if (placed == 0) ::unlinkat(dir, own.c_str(), 0);
                }
            }
            if (placed == 0) {
                // Leftovers of killed runs at the next names go as well, up
                // to the first free one.
                for (int j = i + 1; j < kTemporaries; ++j) {
                    const std::string next = temporary_name(target_name, j);
                    struct stat st;
                    if (::fstatat(dir, next.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
                    remove_if_leftover(dir, next.c_str());
                }
                return name;
            }
            if (errno != EEXIST) return {};
            if (!remove_if_leftover(dir, name.c_str())) break;  // a live writer's: the next
        }
    }
    errno = EBUSY;
    return {};
}

// Whether a file without a name can be made and linked here; false after the
// file system has refused one.
std::atomic<bool> g_unnamed{true};
bool unnamed_possible() {
    // Without /proc an unnamed file may have no way to a name.
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    return linkable && g_unnamed.load(std::memory_order_relaxed);
}

// A locked file for the temporary of target_name in dir, for reading and
// writing: without a name where the file system allows it, else under a
// private name (`own`) until it is placed.
int locked_temporary(int dir, const std::string& target_name, mode_t mode, std::string& own) {
    own.clear();
    int fd = -1;
    if (unnamed_possible()) {
        fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
        if (fd < 0) g_unnamed.store(false, std::memory_order_relaxed);
    }
    if (fd < 0) {
        static std::atomic<unsigned> counter{0};
        const std::string base =
            temporary_name(target_name, 0) + ".p" + std::to_string(::getpid()) + "-";
        const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        for (int attempt = 0; fd < 0 && attempt < kRetries; ++attempt) {
            own = base + std::to_string(counter.fetch_add(1));
            fd = ::openat(dir, own.c_str(), flags, mode);
            // Only a run of this process's number, gone, made such a name.
            if (fd < 0 && errno == EEXIST)
                ::unlinkat(dir, own.c_str(), 0);
            else if (fd < 0)
                return -1;
        }
        if (fd < 0) return -1;
    }
    if (::flock(fd, LOCK_EX) != 0) {
        const int e = errno;
        ::close(fd);
        if (!own.empty()) ::unlinkat(dir, own.c_str(), 0);
        errno = e;
        return -1;
    }
    return fd;
}

// True when regular file `name` of dir holds the bytes of open file fd.
bool same_bytes(int dir, const char* name, int fd) {
    int old = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) return false;
    struct stat a, b;
    bool same = ::fstat(old, &a) == 0 && ::fstat(fd, &b) == 0 && S_ISREG(a.st_mode) &&
                a.st_size == b.st_size;
    static constexpr size_t kPiece = 1 << 16;
    std::unique_ptr<char[]> x, y;
    if (same && a.st_size > 0) {
        x.reset(new char[kPiece]);
        y.reset(new char[kPiece]);
    }
    for (off_t at = 0; same && at < a.st_size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(kPiece, a.st_size - at));
        ssize_t n = ::pread(old, x.get(), want, at);
        ssize_t m = ::pread(fd, y.get(), want, at);
        same = n > 0 && n == m && std::memcmp(x.get(), y.get(), static_cast<size_t>(n)) == 0;
        at += n > 0 ? n : 0;
    }
    ::close(old);
    return same;
}

// Before the new file (readable handle fd) takes the place of `name` in
// dir: a regular file there with other bytes is kept in the backup. False
// (errno set) when it cannot be kept.
// `kept`: something was kept, for unkeep_last when the change then fails.
bool keep_replaced(int dir, const std::string& name, int fd, const std::string& host, bool& kept) {
    kept = false;
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return true;
    if (same_bytes(dir, name.c_str(), fd)) return true;
    kept = keep_file(dir, name, host);
    if (!kept) {
        // The caller says the write failed; this says why.
        const int e = errno;
        const std::string line = "Cannot keep a backup of " + printable(host) + " in " +
                                 printable(backup_root()) + ": " + std::strerror(e) +
                                 "; it stays as it was\n";
        (void)!::write(2, line.data(), line.size());
        errno = e;
    }
    return kept;
}

// The absolute host path of a target given relative to the current directory.
std::string absolute_host(const std::string& target) {
    return !target.empty() && target[0] == '/' ? target : join_host(host_cwd(), target);
}

// Before the new file takes the place of p's target: false (errno set) when
// the target is a directory; a regular file passes on its permissions.
bool take_place_of(int fd, const Pending& p) {
    struct stat st;
    if (::fstatat(p.dir, p.target_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 0777);
    return true;
}

// The kept listings no longer hold p's directory. Outputs of an
// OutputDirectory may be committed by several threads at once.
void forget_listing_of(const Pending& p) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    forget_listing(p.target);
}

// Runs a cleanup after a failure without losing the failure's errno; -1.
template <class Cleanup>
int failed_after(Cleanup cleanup) {
    const int e = errno;
    cleanup();
    errno = e;
    return -1;
}

// The commit of an output of an OutputDirectory. A new name gets the file by
// one link; an existing one is replaced in one step by a rename from the
// temporary name, the file there kept in the backup first.
int commit_in_directory(int fd, Pending& p) {
    const char* target = p.target_name.c_str();
    if (p.failed) {
        remove_temporary(p);
        ::close(fd);
        errno = EIO;
        return -1;
    }
    if (p.unnamed && !p.replacing) {
        if (link_unnamed(fd, p.dir, target) == 0) {
            forget_listing_of(p);
            if (::close(fd) == 0) return 0;
            return failed_after([&] { ::unlinkat(p.dir, target, 0); });
        }
        // Made by someone else meanwhile: replaced as any existing file.
        if (errno != EEXIST || !take_place_of(fd, p)) return failed_after([&] { ::close(fd); });
    }
    if (p.unnamed) {
        // Locked before it has a name, so no other writer takes it for a leftover.
        if (::flock(fd, LOCK_EX) != 0) return failed_after([&] { ::close(fd); });
        p.temp_name = place_temporary(p.dir, p.target_name, fd, "");
        if (p.temp_name.empty()) return failed_after([&] { ::close(fd); });
        p.unnamed = false;
    }
    const char* temp = p.temp_name.c_str();
    // The lock stays until the name is gone: a duplicate holds it past the close.
    const int hold = ::dup(fd);
    if (hold < 0)
        return failed_after([&] {
            ::unlinkat(p.dir, temp, 0);
            ::close(fd);
        });
    bool kept = false;
    if (::close(fd) != 0 || !keep_replaced(p.dir, p.target_name, hold, p.host, kept) ||
        ::renameat(p.dir, temp, p.dir, target) != 0) {
        return failed_after([&] {
            if (kept) unkeep_last();
            ::unlinkat(p.dir, temp, 0);
            ::close(hold);
        });
    }
    ::close(hold);
    forget_listing_of(p);
    return 0;
}

// An opened handle kept only when it is a regular file; blocking restored.
int regular_only(int fd) {
    if (fd < 0) return -1;
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        int e = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// ---- Streams over pending handles -------------------------------------------

struct Cookie {
    int fd;
    bool drop = false;
    std::FILE* stream = nullptr;
};

ssize_t cookie_read(void* c, char* buf, size_t size) {
    ssize_t n;
    do n = ::read(static_cast<Cookie*>(c)->fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// A write that fails leaves the output incomplete, so its commit is refused.
ssize_t cookie_write(void* c, const char* buf, size_t size) {
    int fd = static_cast<Cookie*>(c)->fd;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            mark_failed(fd);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int cookie_seek(void* c, off64_t* offset, int whence) {
    off64_t at = ::lseek64(static_cast<Cookie*>(c)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int cookie_close(void* c) {
    Cookie* cookie = static_cast<Cookie*>(c);
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.streams.erase(cookie->stream);
    }
    int result = 0;
    if (cookie->drop)
        drop(cookie->fd);
    else
        result = commit(cookie->fd);
    delete cookie;
    return result;
}

}  // namespace

bool is_temporary_name(std::string_view name) {
    // .NAME.brelk-tmp, with .N or a private .pPID-N after it
    const auto at = name.rfind(".brelk-tmp");
    if (at == std::string_view::npos || at < 2 || name.front() != '.') return false;
    const std::string_view rest = name.substr(at + 10);
    return rest.empty() || rest.front() == '.';
}

int open_replacement(const std::string& target, bool read_too, bool exclusive, mode_t mode) {
    (void)read_too;  // the temporary file is always readable: the commit compares it
    if (target.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (target == kNullDevice) return ::open(kNullDevice, O_RDWR | O_CLOEXEC);
    Pending p;
    auto slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    p.target_name = slash == std::string::npos ? target : target.substr(slash + 1);
    p.target = target;
    p.exclusive = exclusive;
    p.owner = ::getpid();
    if (p.target_name.empty() || (target[0] != '/' && !current_directory(p.cwd_dev, p.cwd_ino))) {
        errno = ENOENT;
        return -1;
    }
    p.dir = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (p.dir < 0) return -1;
    struct stat st;
    const bool there = ::fstatat(p.dir, p.target_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    int e = there && S_ISDIR(st.st_mode) ? EISDIR : there && exclusive ? EEXIST : 0;
    // A file of its own, locked, then named; leftovers of killed runs go.
    std::string own;
    int fd = e != 0 ? -1 : locked_temporary(p.dir, p.target_name, mode, own);
    if (fd >= 0) {
        p.temp_name = place_temporary(p.dir, p.target_name, fd, own);
        if (p.temp_name.empty()) {
            e = errno;
            ::close(fd);
            if (!own.empty()) ::unlinkat(p.dir, own.c_str(), 0);
            fd = -1;
        }
    }
    if (fd < 0) {
        e = e != 0 ? e : errno;
        ::close(p.dir);
        errno = e;
        return -1;
    }
    p.temp = slash == std::string::npos ? p.temp_name : dir + p.temp_name;
    p.host = absolute_host(target);
    // A replaced file keeps its permissions, as one truncated in place did.
    if (there && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 0777);
    after_hidden_change(p.temp);
    add_pending(fd, std::move(p));
    return fd;
}

int open_append(const std::string& target, bool read_too, mode_t mode) {
    if (target.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (target == kNullDevice) return ::open(kNullDevice, O_RDWR | O_CLOEXEC);
    int flags =
        (read_too ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    return regular_only(::open(target.c_str(), flags, mode));
}

int open_in_place(const std::string& host, int access, bool create, bool exclusive, mode_t mode) {
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (host == kNullDevice) return ::open(kNullDevice, access | O_CLOEXEC);
    int flags = access | O_NONBLOCK | O_CLOEXEC;
    if (access != O_RDONLY || create) flags |= O_NOFOLLOW;
    if (create) flags |= O_CREAT;
    if (create && exclusive) flags |= O_EXCL;
    return regular_only(::open(host.c_str(), flags, mode));
}

bool is_pending(int fd) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.pending.count(fd) != 0;
}

void mark_failed(int fd) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.pending.find(fd);
    if (it != r.pending.end()) it->second.failed = true;
}

int commit(int fd) {
    Pending p;
    if (!take_pending(fd, p)) return ::close(fd);
    if (p.shared_dir) return commit_in_directory(fd, p);
    // The lock stays until the temporary name is gone: a duplicate holds it
    // past the close, which reports the last write's failure.
    const int hold = ::dup(fd);
    const bool closed = ::close(fd) == 0;
    if (p.failed || !closed || hold < 0) {
        if (p.failed) errno = EIO;
        remove_temporary(p);
        if (hold >= 0) ::close(hold);
        return -1;
    }
    const bool listed = listings_apply(p);
    if (listed) before_change(p.target);
    const char* from = p.temp_name.c_str();
    const char* to = p.target_name.c_str();
    bool kept = false;
    int renamed = -1;
    if (p.host.empty() || keep_replaced(p.dir, p.target_name, hold, p.host, kept))
        renamed = p.exclusive ? ::renameat2(p.dir, from, p.dir, to, RENAME_NOREPLACE)
                              : ::renameat(p.dir, from, p.dir, to);
    if (renamed != 0) {
        if (kept) unkeep_last();
        remove_temporary(p);
        ::close(hold);
        return -1;
    }
    ::close(hold);
    ::close(p.dir);
    if (listed) after_created(p.target);
    return 0;
}

void drop(int fd) {
    Pending p;
    const bool pending = take_pending(fd, p);
    // The name goes while the lock is held, so it is never another writer's.
    if (pending) remove_temporary(p);
    ::close(fd);
}

std::FILE* replacement_stream(int fd, const char* mode) {
    Cookie* cookie = new Cookie{fd};
    cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
    std::FILE* f = ::fopencookie(cookie, mode, io);
    if (!f) {
        delete cookie;
        drop(fd);
        return nullptr;
    }
    cookie->stream = f;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.streams[f] = &cookie->drop;
    return f;
}

bool drop_at_close(std::FILE* f) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.streams.find(f);
    if (it == r.streams.end()) return false;
    *it->second = true;
    return true;
}

}  // namespace dos::detail

namespace dos {

struct OutputDirectory::State {
    std::string host;                // the directory's host path, "" the current one
    std::string absolute;            // the same, absolute: for the backup
    std::shared_ptr<const int> dir;  // its handle; none when it cannot be opened
    int open_error = 0;
    std::mutex lock;  // over read and names: create may be called by several threads
    bool read = false;
    bool remember_made = true;
    detail::FoldedNames names;  // as read once, with the names created since
};

OutputDirectory::OutputDirectory(std::string_view dir, bool remember_made)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.remember_made = remember_made;
    s.host = dir.empty() ? std::string() : resolve(dir);
    int fd = dir.empty() || !s.host.empty()
                 ? ::open(s.host.empty() ? "." : s.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                 : -1;
    if (fd < 0) {
        s.open_error = dir.empty() || !s.host.empty() ? errno : ENOENT;
        return;
    }
    s.dir = std::shared_ptr<const int>(new int(fd), [](const int* d) {
        ::close(*d);
        delete d;
    });
    s.absolute = s.host.empty() ? detail::host_cwd() : detail::absolute_host(s.host);
}

OutputDirectory::~OutputDirectory() = default;

namespace {

bool read_names(int dir, detail::FoldedNames& names) {
    int copy = ::dup(dir);
    DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!d) {
        if (copy >= 0) ::close(copy);
        return false;
    }
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry != "." && entry != "..") names.append(entry);
    }
    ::closedir(d);
    names.index();
    return true;
}

}  // namespace

void OutputDirectory::look_up(std::string_view name) const {
    const State& s = *state_;
    if (!s.dir || name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != name.npos)
        return;
    const std::string part(name);
    struct stat st;
    // The answer, present or absent, stays with the kernel's lookup cache.
    (void)::fstatat(*s.dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW);
}

int OutputDirectory::create(std::string_view name) {
    State& s = *state_;
    if (!s.dir) {
        errno = s.open_error;
        return -1;
    }
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        errno = EINVAL;
        return -1;
    }
    if (iequal(name, "NUL")) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int dir = *s.dir;
    std::unique_lock<std::mutex> names_lock(s.lock);
    if (!s.read) {
        if (!read_names(dir, s.names)) return -1;
        s.read = true;
    }
    // The name as it is, else the first entry equal to it without regard to case.
    std::string target(name);
    struct stat st;
    bool there = false;
    if (auto found = s.names.find(name)) {
        there = ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there && *found != target) {
            target = *found;
            there = ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        }
        if (there && S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
    }

    detail::Pending p;
    p.target_name = target;
    // A leftover of a killed run at the first temporary name goes when no
    // writer holds it, as with every output.
    const std::string first_temporary = detail::temporary_name(target, 0);
    const bool leftover = s.names.find(first_temporary).has_value();
    names_lock.unlock();
    if (leftover) detail::remove_if_leftover(dir, first_temporary.c_str());
    int fd = -1;
    if (detail::unnamed_possible()) {
        // Readable as well: a commit over an existing file compares the two.
        fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
        if (fd < 0) detail::g_unnamed.store(false, std::memory_order_relaxed);
    }
    p.unnamed = fd >= 0;
    if (fd < 0) {
        std::string own;
        fd = detail::locked_temporary(dir, target, 0666, own);
        if (fd < 0) return -1;
        p.temp_name = detail::place_temporary(dir, target, fd, own);
        if (p.temp_name.empty()) {
            const int e = errno;
            ::close(fd);
            ::unlinkat(dir, own.c_str(), 0);
            errno = e;
            return -1;
        }
        p.owner = ::getpid();
    }
    if (there && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 0777);
    p.dir = dir;
    p.shared_dir = s.dir;
    p.replacing = there;
    p.target = detail::join_host(s.host, target);
    p.host = detail::join_host(s.absolute, target);
    if (!there && s.remember_made) {
        names_lock.lock();
        s.names.add(target);
        names_lock.unlock();
    }
    detail::add_pending(fd, std::move(p));
    return fd;
}

}  // namespace dos
