// Streams, handles and whole-file operations, every name through the resolver.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.hpp"
#include "platform/dos/paths.hpp"

namespace dos {

std::FILE* fopen(std::string_view name, const char* mode) {
    if (!mode) return nullptr;
    bool creates = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    detail::Resolved r = detail::resolve_full(name, creates);
    const std::string& host = r.host;
    if (host.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // The host has no text mode: "t" is dropped, "b" is accepted as it is.
    char m[8];
    size_t n = 0;
    for (const char* p = mode; *p && n + 1 < sizeof m; ++p)
        if (*p != 't') m[n++] = *p;
    m[n] = 0;
    if (creates && !r.listing_checked) detail::before_change(host);
    std::FILE* f = std::fopen(host.c_str(), m);
    if (f && creates) detail::after_created(host);
    return f;
}

long read_line(char* buf, int size, std::FILE* stream) {
    if (!buf || size < 1 || !stream) return -1;
    long n = 0;
    bool at_end = false;
    while (n < size - 1) {
        int c = std::getc(stream);
        if (c == EOF) {
            at_end = true;
            break;
        }
        if (c == '\r') {
            // CR LF reads as LF, as in a DOS text stream; a lone CR stays.
            int next = std::getc(stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, stream);
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = 0;
    if (n == 0 && at_end) return -1;
    return n;
}

char* fgets(char* buf, int size, std::FILE* stream) {
    return read_line(buf, size, stream) < 0 ? nullptr : buf;
}

int open(std::string_view name, int flags, int mode) {
    int f = 0;
    switch (flags & 3) {
        case WRONLY:
            f = O_WRONLY;
            break;
        case RDWR:
            f = O_RDWR;
            break;
        default:
            f = O_RDONLY;
            break;
    }
    if (flags & CREAT) f |= O_CREAT;
    if (flags & TRUNC) f |= O_TRUNC;
    if (flags & EXCL) f |= O_EXCL;
    if (flags & APPEND) f |= O_APPEND;
    detail::Resolved r = detail::resolve_full(name, (flags & CREAT) != 0);
    const std::string& host = r.host;
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The resolution itself may have found the directory's listing current.
    if ((flags & CREAT) && !r.listing_checked) detail::before_change(host);
    int h = ::open(host.c_str(), f | O_CLOEXEC, mode);
    if (h >= 0 && (flags & CREAT)) detail::after_created(host);
    return h;
}

long read(int handle, void* buffer, unsigned long size) {
    ssize_t r;
    do r = ::read(handle, buffer, size);
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

long write(int handle, const void* buffer, unsigned long size) {
    ssize_t r;
    do r = ::write(handle, buffer, size);
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

long lseek(int handle, long offset, int whence) {
    return static_cast<long>(::lseek(handle, offset, whence));
}

int close(int handle) {
    return ::close(handle);
}

long filelength(int handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// DOS removes files only; a directory or the null device stays.
int remove(std::string_view name) {
    detail::Resolved r = detail::resolve_full(name, false);
    if (!r.ready || r.null_device || r.host.empty()) {
        errno = ENOENT;
        return -1;
    }
    int result = ::unlink(r.host.c_str()) == 0 ? 0 : -1;
    detail::forget_listing(r.host);
    return result;
}

// An existing target is replaced in one step, as the host's rename does.
int rename(std::string_view from, std::string_view to) {
    detail::Resolved a = detail::resolve_full(from, false);
    detail::Resolved b = detail::resolve_full(to, true);
    if (!a.ready || !b.ready || a.null_device || b.null_device || a.host.empty() ||
        b.host.empty()) {
        errno = ENOENT;
        return -1;
    }
    detail::forget_listing(a.host);
    detail::before_change(b.host);
    if (std::rename(a.host.c_str(), b.host.c_str()) != 0) return -1;
    detail::after_created(b.host);
    return 0;
}

}  // namespace dos
