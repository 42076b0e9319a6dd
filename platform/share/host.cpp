/*
 * Listens on a Unix socket and gives each admitted connection its own sealed memory screen.
 * prepare has to run before listen, which binds the path chosen there; watch then supplies the
 * descriptors to poll, and serve accepts, reads and drops guests without waiting. Guests are kept
 * in order of arrival, so view and send use the last element, and dropping that one brings the
 * guest before it into view. Each guest entry owns its socket and its mapping, and drop releases
 * both.
 */
#include "platform/share/host.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace share {
namespace {

// Work done for one guest in one serve: a guest that floods the socket
// cannot keep the host from its window.
constexpr int kMessagesPerServe = 64;

// A shared screen: sealed at its size, so that the guest can neither
// shrink it under the host's mapping nor grow it.
int make_screen() {
    int fd = ::memfd_create("brelk-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    // The size has to be set before the seals, as F_SEAL_GROW would refuse to enlarge the new,
    // empty file. F_SEAL_SEAL then fixes the set of seals.
    if (::ftruncate(fd, static_cast<off_t>(kScreenBytes)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Host::~Host() {
    remove();
}

bool Host::prepare(std::string& why) {
    // After a failure dir_ is still empty, so a later call tries again.
    if (!dir_.empty()) return true;
    std::string base = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/') base = t;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') base = r;
    std::string dir = base + "/brelk-XXXXXX";
    // The socket's path must fit a socket address.
    if (dir.size() + sizeof "/screen" > sizeof(sockaddr_un::sun_path)) dir = "/tmp/brelk-XXXXXX";
    std::vector<char> name(dir.begin(), dir.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    dir_ = name.data();
    ::chmod(dir_.c_str(), 0700);  // mkdtemp's mode, whatever the umask
    path_ = dir_ + "/screen";
    return true;
}

bool Host::listen() {
    if (listen_fd_ >= 0) return true;
    if (path_.empty()) return false;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    ::unlink(path_.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, static_cast<int>(kMaxGuests)) != 0) {
        ::close(fd);
        ::unlink(path_.c_str());
        return false;
    }
    listen_fd_ = fd;
    return true;
}

void Host::close_all() {
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        ::unlink(path_.c_str());
    }
    while (!guests_.empty()) drop(guests_.size() - 1);
}

void Host::remove() {
    close_all();
    // rmdir removes only an empty directory, so close_all has to unlink the socket first. With
    // both names cleared, a second remove does nothing and prepare can start afresh.
    if (!dir_.empty()) ::rmdir(dir_.c_str());
    dir_.clear();
    path_.clear();
}

void Host::watch(std::vector<pollfd>& fds) const {
    if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
    for (const Guest& g : guests_) fds.push_back({g.fd, POLLIN, 0});
}

// On false the caller still owns fd and closes it; on true the new guest entry owns it.
bool Host::admit(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred ||
        !peer_allowed(cred.uid, ::getuid()) || guests_.size() >= kMaxGuests)
        return false;
    int screen = make_screen();
    if (screen < 0) return false;
    void* memory = ::mmap(nullptr, kScreenBytes, PROT_READ, MAP_SHARED, screen, 0);
    Message hello{static_cast<std::uint32_t>(Kind::hello), static_cast<std::int32_t>(kVersion), 0,
                  0};
    // The mapping and the descriptor passed to the guest each keep the memory alive, so the host's
    // own descriptor can be closed whether or not the hello went out.
    bool sent = memory != MAP_FAILED && send_with_fds(fd, hello, &screen, 1);
    ::close(screen);
    if (!sent) {
        if (memory != MAP_FAILED) ::munmap(memory, kScreenBytes);
        return false;
    }
    Guest g;
    g.fd = fd;
    g.serial = ++serial_;
    g.memory = memory;
    g.view.dac = static_cast<const std::uint8_t*>(memory) + kDacOffset;
    g.view.pixels = static_cast<const std::uint8_t*>(memory) + kPixelsOffset;
    guests_.push_back(g);
    return true;
}

void Host::accept_guests() {
    if (listen_fd_ < 0) return;
    // At most a backlog's worth each time.
    for (std::size_t i = 0; i <= kMaxGuests; ++i) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!admit(fd)) ::close(fd);
    }
}

bool Host::read_guest(Guest& g, bool& changed) {
    for (int i = 0; i < kMessagesPerServe; ++i) {
        // No room for descriptors: any a guest sends are discarded.
        unsigned char bytes[kMessageSize];
        // MSG_TRUNC makes recv return the packet's real length: a 20-byte packet gives n = 20 and
        // decode refuses it, rather than accepting its first 16 bytes.
        ssize_t n = ::recv(g.fd, bytes, sizeof bytes, MSG_DONTWAIT | MSG_TRUNC);
        // An empty queue or an interrupted call keeps the guest; another error makes serve drop
        // it.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        Message m;
        if (n == 0 || !decode(bytes, static_cast<std::size_t>(n), m)) return false;
        switch (static_cast<Kind>(m.kind)) {
            case Kind::mode:
                g.view.graphics = true;
                g.view.width = m.a;
                g.view.height = m.b;
                changed = true;
                break;
            case Kind::frame:
                changed = changed || g.view.graphics;
                break;
            case Kind::text:
                changed = changed || g.view.graphics;
                g.view.graphics = false;
                break;
            default:
                return false;  // the host's own messages
        }
    }
    return true;
}

void Host::drop(std::size_t i) {
    Guest& g = guests_[i];
    ::close(g.fd);
    if (g.memory) ::munmap(g.memory, kScreenBytes);
    guests_.erase(guests_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool Host::serve() {
    // Serials are compared because a new guest can receive the descriptor number of one that has
    // just left.
    const unsigned top_before = guests_.empty() ? 0 : guests_.back().serial;
    accept_guests();
    bool changed = false;
    // Going from the newest down, drop(i) shifts only guests already handled. If guest 2 of 0 to 2
    // is dropped, guest 1 comes next and passes the i + 1 == size test, being the one now in view.
    for (std::size_t i = guests_.size(); i-- > 0;) {
        bool shows = false;
        if (!read_guest(guests_[i], shows)) {
            drop(i);
            continue;
        }
        if (i + 1 == guests_.size()) changed = changed || shows;
    }
    const unsigned top_now = guests_.empty() ? 0 : guests_.back().serial;
    return changed || top_now != top_before;
}

// The pointer reaches into guests_, so fetch it again after serve or close_all, which may move or
// erase the element.
const Host::View* Host::view() const {
    return guests_.empty() ? nullptr : &guests_.back().view;
}

void Host::send(const Message& m) {
    if (guests_.empty()) return;
    // A full socket loses the message; a closed one is found by serve.
    ::send(guests_.back().fd, &m, kMessageSize, MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace share
