// The one writer: replacements through a temporary file beside the target,
// appends and changes in place that follow no link, inputs that are regular
// files. See output.hpp.
#include "platform/dos/output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/dos/paths.hpp"

namespace dos::detail {
namespace {

struct Pending {
    std::string temp;
    std::string target;
    bool exclusive = false;
    bool failed = false;
    pid_t owner = 0;
};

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
        if (p.owner == ::getpid()) ::unlink(p.temp.c_str());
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

void remove_temporary(const std::string& temp) {
    int saved = errno;
    before_change(temp);
    ::unlink(temp.c_str());
    after_hidden_change(temp);
    errno = saved;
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

std::string temporary_for(const std::string& target) {
    auto slash = target.find_last_of('/');
    if (slash == std::string::npos) return "." + target + ".brelk-tmp";
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".brelk-tmp";
}

int open_replacement(const std::string& target, bool read_too, bool exclusive, mode_t mode) {
    if (target.empty()) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    const bool there = ::lstat(target.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (there && exclusive) {
        errno = EEXIST;
        return -1;
    }
    const std::string temp = temporary_for(target);
    // A temporary file left by a killed run goes; the new one is ours alone.
    ::unlink(temp.c_str());
    int fd =
        ::open(temp.c_str(),
               (read_too ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    // A replaced file keeps its permissions, as one truncated in place did.
    if (there && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 0777);
    after_hidden_change(temp);
    add_pending(fd, Pending{temp, target, exclusive, false, ::getpid()});
    return fd;
}

int open_append(const std::string& target, bool read_too, mode_t mode) {
    if (target.empty()) {
        errno = ENOENT;
        return -1;
    }
    int flags =
        (read_too ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    return regular_only(::open(target.c_str(), flags, mode));
}

int open_in_place(const std::string& host, int access, bool create, bool exclusive, mode_t mode) {
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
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
    const bool closed = ::close(fd) == 0;
    if (p.failed || !closed) {
        remove_temporary(p.temp);
        errno = p.failed ? EIO : errno;
        return -1;
    }
    before_change(p.target);
    int renamed = p.exclusive ? ::renameat2(AT_FDCWD, p.temp.c_str(), AT_FDCWD, p.target.c_str(),
                                            RENAME_NOREPLACE)
                              : ::rename(p.temp.c_str(), p.target.c_str());
    if (renamed != 0) {
        remove_temporary(p.temp);
        return -1;
    }
    after_created(p.target);
    return 0;
}

void drop(int fd) {
    Pending p;
    const bool pending = take_pending(fd, p);
    ::close(fd);
    if (pending) remove_temporary(p.temp);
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
