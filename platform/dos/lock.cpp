#include "platform/dos/lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

int make_lock_file(const std::string& host, std::string_view text, LockFile& lock) {
    lock = LockFile{};
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    struct stat st;
    bool known = ::fstat(fd, &st) == 0;
    // The text is for a user who finds the file; a short write changes nothing.
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
    if (!known) return 1;
    lock.host = host;
    lock.owner = static_cast<long>(::getpid());
    lock.device = static_cast<std::uint64_t>(st.st_dev);
    lock.inode = static_cast<std::uint64_t>(st.st_ino);
    return 1;
}

void remove_lock_file(LockFile& lock) {
    // A child started by fork keeps the record but not the lock.
    if (lock.host.empty() || static_cast<long>(::getpid()) != lock.owner) return;
    struct stat st;
    if (::lstat(lock.host.c_str(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_dev) == lock.device &&
        static_cast<std::uint64_t>(st.st_ino) == lock.inode)
        ::unlink(lock.host.c_str());
    lock.host.clear();
}

}  // namespace dos
