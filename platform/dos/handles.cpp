// What a handle tells of its file, and copies between handles at an offset.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.hpp"

namespace dos {

long link_count(int handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<long>(st.st_nlink) : -1;
}

// The handle's own offset stays put; fewer bytes than size, or 0 at the end, come back unretried.
long read_at(int handle, void* buffer, unsigned long size, long long at) {
    ssize_t got;
    do got = ::pread(handle, buffer, size, static_cast<off_t>(at));
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

long copy_range(int from, long long& at, int to, unsigned long size) {
    for (;;) {
        // The kernel advances this copy, so at moves only on success, while to is written at its
        // own offset.
        loff_t offset = at;
        ssize_t n = ::copy_file_range(from, &offset, to, nullptr, size, 0);
        if (n >= 0) {
            at = offset;
            return static_cast<long>(n);
        }
        if (errno == EINTR) continue;
        // Kept apart from -1: EBADF, for one, also comes from a target opened with O_APPEND, which
        // plain writes accept.
        if (errno == EXDEV || errno == EINVAL || errno == EBADF || errno == ENOSYS ||
            errno == EOPNOTSUPP)
            return kCannotCopy;
        return -1;
    }
}

}  // namespace dos
