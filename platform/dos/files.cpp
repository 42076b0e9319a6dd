// Streams, handles and whole-file operations, every name through the resolver
// and every write through the one writer (output.hpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/backup.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/output.hpp"
#include "platform/dos/paths.hpp"

namespace dos {

std::FILE* create_host_file(const std::string& host) {
    detail::before_change(host);
    int fd = detail::open_replacement(host, false, false, 0666);
    return fd < 0 ? nullptr : detail::replacement_stream(fd, "wb");
}

int append_host_file(const std::string& host) {
    detail::before_change(host);
    int fd = detail::open_append(host, false, 0666);
    if (fd >= 0) detail::after_created(host);
    return fd;
}

// "w" writes a replacement through the one writer; "a" appends and "r+"
// changes in place, neither following a link; "r" takes regular files only.
std::FILE* fopen(std::string_view name, const char* mode) {
    if (!mode || !std::strchr("rwa", mode[0])) {
        errno = EINVAL;
        return nullptr;
    }
    const char kind = mode[0];
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool exclusive = std::strchr(mode, 'x') != nullptr;
    const bool creates = kind != 'r';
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
        if (*p != 't' && *p != 'x') m[n++] = *p;
    m[n] = 0;
    if (r.null_device) return std::fopen(host.c_str(), m);
    if (creates && !r.listing_checked) detail::before_change(host);
    if (kind == 'w') {
        int fd = detail::open_replacement(host, plus, exclusive, 0666);
        return fd < 0 ? nullptr : detail::replacement_stream(fd, m);
    }
    int fd = kind == 'a' ? detail::open_append(host, plus, 0666)
                         : detail::open_in_place(host, plus ? O_RDWR : O_RDONLY, false, false, 0);
    if (fd < 0) return nullptr;
    if (kind == 'a') detail::after_created(host);
    std::FILE* f = ::fdopen(fd, m);
    if (!f) ::close(fd);
    return f;
}

int discard(std::FILE* stream) {
    if (!stream) return -1;
    detail::drop_at_close(stream);
    std::fclose(stream);
    return 0;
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

// TRUNC writes a replacement through the one writer; APPEND and the other
// writes change the file in place without following a link; reading takes
// regular files only.
int open(std::string_view name, int flags, int mode) {
    const int access = (flags & 3) == WRONLY ? O_WRONLY : (flags & 3) == RDWR ? O_RDWR : O_RDONLY;
    const bool create = (flags & CREAT) != 0;
    detail::Resolved r = detail::resolve_full(name, create);
    const std::string& host = r.host;
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (r.null_device) return ::open(host.c_str(), access | O_CLOEXEC);
    // The resolution itself may have found the directory's listing current.
    if (create && !r.listing_checked) detail::before_change(host);
    if (flags & TRUNC) {
        struct stat st;
        if (!create && ::lstat(host.c_str(), &st) != 0) return -1;
        return detail::open_replacement(host, access == O_RDWR, (flags & EXCL) != 0,
                                        static_cast<mode_t>(mode));
    }
    int h = (flags & APPEND) && access != O_RDONLY
                ? detail::open_append(host, access == O_RDWR, static_cast<mode_t>(mode))
                : detail::open_in_place(host, access, create, (flags & EXCL) != 0,
                                        static_cast<mode_t>(mode));
    if (h >= 0 && create) detail::after_created(host);
    return h;
}

long read(int handle, void* buffer, unsigned long size) {
    ssize_t r;
    do r = ::read(handle, buffer, size);
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

// A failed or short write (a full disk) leaves an output incomplete: its
// close will not replace the old file.
long write(int handle, const void* buffer, unsigned long size) {
    ssize_t r;
    do r = ::write(handle, buffer, size);
    while (r < 0 && errno == EINTR);
    if (r < 0 || static_cast<unsigned long>(r) < size) detail::mark_failed(handle);
    return static_cast<long>(r);
}

long lseek(int handle, long offset, int whence) {
    return static_cast<long>(::lseek(handle, offset, whence));
}

int close(int handle) {
    return detail::commit(handle);
}

int discard(int handle) {
    if (handle < 0) return -1;
    detail::drop(handle);
    return 0;
}

long filelength(int handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

bool read_whole_file(std::string_view name, std::vector<std::uint8_t>& out, long max_bytes) {
    out.clear();
    const int h = open(name, RDONLY | BINARY);
    if (h < 0) return false;
    const long size = filelength(h);
    bool ok = size >= 0 && size <= max_bytes;
    if (ok && size > 0) {
        out.resize(static_cast<std::size_t>(size));
        ok = read(h, out.data(), static_cast<unsigned long>(size)) == size;
    }
    close(h);
    if (!ok) out.clear();
    return ok;
}

bool write_whole_file(std::string_view name, std::span<const std::uint8_t> bytes) {
    const int h = open(name, WRONLY | CREAT | TRUNC | BINARY);
    if (h < 0) return false;
    // In pieces: one host write moves at most 2 GiB.
    constexpr std::size_t kPiece = std::size_t{1} << 24;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(bytes.size() - at, kPiece);
        if (write(h, bytes.data() + at, n) != static_cast<long>(n)) return discard(h), false;
        at += n;
    }
    return close(h) == 0;
}

// DOS removes files only; a directory or the null device stays.
int remove(std::string_view name) {
    detail::Resolved r = detail::resolve_full(name, false);
    if (!r.ready || r.null_device || r.host.empty()) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (::lstat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    // The file goes into the backup (scratch files are simply removed).
    const detail::Moved kept = detail::move_into_backup(r.host);
    int result = kept == detail::Moved::kept                                        ? 0
                 : kept == detail::Moved::not_kept && ::unlink(r.host.c_str()) == 0 ? 0
                                                                                    : -1;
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
    // A file the rename replaces is kept in the backup first.
    struct stat sa, sb;
    const bool replaces =
        ::lstat(b.host.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
        !(::lstat(a.host.c_str(), &sa) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
    if (replaces && !detail::keep_host_file(b.host)) return -1;
    if (std::rename(a.host.c_str(), b.host.c_str()) != 0) {
        if (replaces) detail::unkeep_last();
        return -1;
    }
    detail::after_created(b.host);
    return 0;
}

}  // namespace dos
