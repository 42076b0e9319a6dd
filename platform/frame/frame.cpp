// The presenter called at every key wait, delay and command, and the waits
// for input and children that keep the window going.
#include "platform/frame/frame.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace frame {
namespace {

Presenter g_presenter = nullptr;
const Waits* g_waits = nullptr;

}  // namespace

void set_presenter(Presenter presenter) {
    g_presenter = presenter;
}

void show() {
    if (g_presenter) g_presenter();
}

void set_waits(const Waits* waits) {
    g_waits = waits;
}

bool wait_readable(int fd, int wake_fd, int wait_ms) {
    if (g_waits) return g_waits->readable(fd, wake_fd, wait_ms);
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int r = ::poll(p, wake_fd >= 0 ? 2 : 1, wait_ms);
    return r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
}

bool waits_keep_window() {
    return g_waits != nullptr;
}

pid_t wait_child(pid_t pid, int* status, int wake_fd) {
    if (g_waits) return g_waits->child(pid, status, wake_fd);
    // A signal that came after the caller last looked and before a blocking
    // waitpid would not interrupt it: the wait would last as long as the
    // child, and the signal meant for it would never be passed on. The wake
    // pipe its handler writes ends the wait whenever the signal came.
    if (wake_fd >= 0) {
        const int child = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (child >= 0) {
            pollfd p[2] = {{child, POLLIN, 0}, {wake_fd, POLLIN, 0}};
            int r;
            do r = ::poll(p, 2, -1);
            while (r < 0 && errno == EINTR);
            ::close(child);
            if (r > 0 && p[0].revents == 0) {
                errno = EINTR;
                return -1;
            }
        }
    }
    return ::waitpid(pid, status, 0);
}

const char* child_terminal() {
    return g_waits ? g_waits->terminal() : nullptr;
}

void child_starting() {
    if (g_waits && g_waits->starting) g_waits->starting();
}

}  // namespace frame
