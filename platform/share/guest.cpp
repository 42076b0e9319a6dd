/*
 * Joins a host's shared screen over a Unix packet socket and then trades fixed-size messages with
 * it. connect checks the path, the peer's user and the hello packet in that order, and maps the
 * descriptor that came with the hello as the screen. The socket and the mapping are stored
 * together at the very end, so a failed connect leaves the object disconnected. send waits for
 * room, while receive waits no longer than its caller allows.
 */
#include "platform/share/guest.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace share {
namespace {

// The socket and its directory belong to the user, and no one else may
// open the directory.
bool private_place(const std::string& path, std::string& why) {
    auto slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos) {
        why = "not an absolute path";
        return false;
    }
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    struct stat d {
    }, s{};
    // lstat does not follow a symbolic link, so a link in place of the directory or the socket
    // fails the type tests below.
    if (::lstat(dir.c_str(), &d) != 0 || ::lstat(path.c_str(), &s) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // The mask picks the group and other bits: mode 0700 gives 0 and passes, 0750 gives 050 and is
    // refused.
    if (!S_ISDIR(d.st_mode) || d.st_uid != ::getuid() || (d.st_mode & 077) != 0) {
        why = "the socket's directory is not private to the user";
        return false;
    }
    if (!S_ISSOCK(s.st_mode) || s.st_uid != ::getuid()) {
        why = "not a socket of the user";
        return false;
    }
    return true;
}

long long now_ms() {
    // The monotonic clock keeps deadlines right when the wall clock is set.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool from_host(const Message& m) {
    // Relies on the order of Kind: hello (1) to wheel (5) come from the host, and mode (6) onwards
    // are the guest's own. A new host kind must go inside this range.
    return m.kind >= static_cast<std::uint32_t>(Kind::hello) &&
           m.kind <= static_cast<std::uint32_t>(Kind::wheel);
}

}  // namespace

Guest::~Guest() {
    disconnect();
}

// Resetting both members makes a second call harmless; connect and the destructor call this
// whatever the state.
void Guest::disconnect() {
    if (memory_) ::munmap(memory_, kScreenBytes);
    memory_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Guest::connect(const char* path, int wait_ms, std::string& why) {
    disconnect();
    sockaddr_un addr{};
    // A length equal to the array is refused too, which leaves room for the terminating zero that
    // strcpy writes.
    if (path == nullptr || std::strlen(path) >= sizeof addr.sun_path) {
        why = "no socket path";
        return false;
    }
    if (!private_place(path, why)) return false;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    ucred cred{};
    socklen_t len = sizeof cred;
    // A peer of another user fails no system call, so errno stays 0 and selects the second text
    // below.
    errno = 0;
    // Without waiting: a host that is not listening refuses at once.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
        !peer_allowed(cred.uid, ::getuid())) {
        why = errno ? std::strerror(errno) : "the host is another user's";
        ::close(fd);
        return false;
    }
    // The hello, with the shared screen.
    const long long end = now_ms() + wait_ms;
    Message hello;
    int screen = -1;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const long long left = end - now_ms();
        // The time left is worked out anew on each pass, so retries do not extend the wait: with
        // wait_ms 200, an interruption after 150 leaves 50.
        int r = left < 0 ? 0 : ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            why = "the host does not answer";
            break;
        }
        iovec io{&hello, kMessageSize};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // Descriptors are gathered before the packet is judged, because received ones stay open
        // until closed: the first is kept, extras are closed at once.
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n > 0 && c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int got;
                std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
                if (screen < 0)
                    screen = got;
                else
                    ::close(got);
            }
        }
        if (n != static_cast<ssize_t>(kMessageSize) || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
            hello.kind != static_cast<std::uint32_t>(Kind::hello) ||
            hello.a != static_cast<std::int32_t>(kVersion) || screen < 0) {
            why = "the host's answer is not a shared screen";
            break;
        }
        struct stat s {};
        void* memory = MAP_FAILED;
        // A screen the host could still shrink would end this program (SIGBUS)
        // at its next drawing: only a memfd sealed against shrinking is taken.
        const int seals = ::fcntl(screen, F_GET_SEALS);
        // The size must cover the whole mapping, 1024 + 1024 * 768 = 787456 bytes, since touching
        // pages beyond the file's end raises SIGBUS.
        if (seals >= 0 && (seals & F_SEAL_SHRINK) && ::fstat(screen, &s) == 0 &&
            S_ISREG(s.st_mode) && s.st_size >= static_cast<off_t>(kScreenBytes))
            memory = ::mmap(nullptr, kScreenBytes, PROT_READ | PROT_WRITE, MAP_SHARED, screen, 0);
        ::close(screen);
        if (memory == MAP_FAILED) {
            why = "the shared screen cannot be used";
            ::close(fd);
            return false;
        }
        memory_ = static_cast<std::uint8_t*>(memory);
        fd_ = fd;
        return true;
    }
    // Reached by the breaks above, where a descriptor may have arrived but was not yet mapped.
    if (screen >= 0) ::close(screen);
    ::close(fd);
    return false;
}

bool Guest::send(const Message& m) {
    if (fd_ < 0) return false;
    for (;;) {
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the program.
        if (::send(fd_, &m, kMessageSize, MSG_NOSIGNAL) == static_cast<ssize_t>(kMessageSize))
            return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The host reads in its own time: wait for room.
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
        if (p.revents & (POLLERR | POLLHUP)) return false;
    }
}

int Guest::receive(Message& m, int wait_ms) {
    if (fd_ < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, wait_ms);
    // An interrupted wait counts as no message, so 0 can come back early, even with wait_ms -1.
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    unsigned char bytes[kMessageSize];
    // With MSG_TRUNC, recv returns the packet's real length: one of 20 bytes gives 20, not 16, and
    // decode refuses it.
    ssize_t n = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    // Zero bytes mean the host closed the connection. The descriptor stays open after -1 until
    // disconnect is called.
    if (n == 0 || !decode(bytes, static_cast<std::size_t>(n), m) || !from_host(m)) return -1;
    return 1;
}

}  // namespace share
