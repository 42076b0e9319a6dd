// While the program owns a window, every wait of the program (for its
// terminal's keys, for a child) keeps the window going on the main thread:
// its events, the guests that share it while a child runs (sharing.hpp)
// and, with the text screen in the window, the terminal's output, taken so
// that no program blocks writing it, in graphics too. Outside graphics that
// output shows at most 60 times a second.
#include "platform/bgi/textmode.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/bgi/sharing.hpp"
#include "platform/bgi/textscreen.hpp"
#include "platform/bgi/window.hpp"
#include "platform/exit/exit.hpp"
#include "platform/frame/frame.hpp"

namespace bgi::textmode {
namespace {

// The waits sleep on everything that needs them: the display's connection,
// the terminal's output, the guests, a child's end, a signal. Only what
// comes by other ways waits for a slice: without the display's descriptor
// every window event, with it those SDL gets elsewhere (an input method's
// bus); a child without a descriptor of its own, its end.
constexpr int kSliceMs = 10;
constexpr int kIdleMs = 100;
constexpr std::int64_t kFrameNs = 1000000000 / 60;
std::int64_t g_last_frame_ns = 0;

std::int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

bool g_text_shows = false;  // outside graphics

void serve() {
    text::read_output();
    host::serve();
    window::pump_events(0);
    if (g_text_shows && text::changed() && now_ns() - g_last_frame_ns >= kFrameNs) {
        window::present();
        g_last_frame_ns = now_ns();
    }
    // Presenting may have read events off the display's connection into
    // SDL's queue, where the wait on its descriptor would not see them.
    window::pump_events(0);
}

// The longest sleep after serve: the slice, or until the text screen's
// next frame is due when it changed meanwhile.
int nap_ms(bool child_fd_known) {
    int ms = window::event_fd() >= 0 && child_fd_known ? kIdleMs : kSliceMs;
    if (g_text_shows && text::changed()) {
        const std::int64_t due = (g_last_frame_ns + kFrameNs - now_ns()) / 1000000 + 1;
        ms = static_cast<int>(std::clamp<std::int64_t>(due, 1, ms));
    }
    return ms;
}

enum class Woke { nothing, input, wake };

// Waits at most ms for fd (-1: none) to have input, for the display, the
// terminal's output, a guest, child_fd (a child's end) or wake_fd.
Woke pause_on(int fd, int wake_fd, int child_fd, int ms) {
    static std::vector<pollfd> p;
    p = {{fd, POLLIN, 0},
         {wake_fd, POLLIN, 0},
         {text::master_fd(), POLLIN, 0},
         {window::event_fd(), POLLIN, 0},
         {child_fd, POLLIN, 0}};
    host::watch(p);
    if (::poll(p.data(), p.size(), ms) <= 0) return Woke::nothing;
    if (p[1].revents) return Woke::wake;
    return p[0].revents & (POLLIN | POLLHUP | POLLERR) ? Woke::input : Woke::nothing;
}

bool readable(int fd, int wake_fd, int wait_ms) {
    host::child_ended();  // no child runs
    const std::int64_t end = now_ns() + std::int64_t{wait_ms} * 1000000;
    for (;;) {
        serve();
        int slice = nap_ms(true);
        std::int64_t left = 0;
        if (wait_ms >= 0) {
            left = std::max<std::int64_t>((end - now_ns()) / 1000000, 0);
            slice = static_cast<int>(std::min<std::int64_t>(left, slice));
        }
        Woke w = pause_on(fd, wake_fd, -1, slice);
        if (w != Woke::nothing) return w == Woke::input;
        if (wait_ms >= 0 && left == 0) return false;
    }
}

pid_t g_child = -1;  // the program waited for, while it runs

// The window closes while a program runs on its terminal: as a terminal
// emulator does, the program gets SIGHUP (its session's group too) and up to
// kHangupMs to end, so that an editor keeps its recovery file; its output is
// taken meanwhile, so that it never blocks writing. Then the clean exit.
constexpr std::int64_t kHangupMs = 5000;

void on_close() {
    const pid_t pid = g_child;
    if (pid > 0) {
        ::kill(-pid, SIGHUP);
        ::kill(pid, SIGHUP);
        const std::int64_t end = now_ns() + kHangupMs * 1000000;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0 && now_ns() < end) {
            text::read_output();
            host::serve();
            pollfd p[1] = {{text::master_fd(), POLLIN, 0}};
            ::poll(p, p[0].fd >= 0 ? 1 : 0, kSliceMs);
        }
    }
    platform::clean_exit(0);
}

pid_t child(pid_t pid, int* status, int wake_fd) {
    g_child = pid;
    // Readable once the child has ended.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pid_t w;
    bool woken = false;
    for (;;) {
        w = ::waitpid(pid, status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) {
            const int e = errno;
            serve();
            host::child_ended();
            errno = e;
            break;
        }
        serve();
        if (pause_on(-1, wake_fd, ended, nap_ms(ended >= 0)) == Woke::wake) {
            w = -1;
            woken = true;
            break;
        }
    }
    if (ended >= 0) ::close(ended);
    g_child = -1;
    if (woken) errno = EINTR;
    return w;
}

const char* terminal() {
    return text::slave_path();
}

const frame::Waits kWaits = {readable, child, terminal, host::child_starting};

void show_text() {
    serve();
}

}  // namespace

void start() {
    frame::set_waits(&kWaits);
    window::set_close_handler(on_close);
}

void enter() {
    if (!text::active()) return;
    g_text_shows = true;
    frame::set_presenter(show_text);
    text::read_output();
    window::present();
    g_last_frame_ns = now_ns();
}

void leave() {
    g_text_shows = false;
}

void stop() {
    g_text_shows = false;
    frame::set_waits(nullptr);
    window::set_close_handler(nullptr);
}

}  // namespace bgi::textmode
