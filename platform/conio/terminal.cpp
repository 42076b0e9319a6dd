// The terminal the programs were started from: raw input, writing the
// screen, and putting its modes back at every exit.
#include "platform/conio/terminal.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/exit/exit.hpp"

namespace terminal {
namespace {

struct termios g_saved;
volatile std::sig_atomic_t g_raw = 0;
volatile std::sig_atomic_t g_screen_changed = 0;
bool g_registered = false;
bool g_suspended_raw = false;
unsigned g_generation = 0;

void register_restore() {
    if (g_registered) return;
    g_registered = true;
    platform::at_clean_exit(restore);
}

// write(2) in a loop: used from the signal path too, so no stdio here.
void write_all(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

bool input_is_tty() {
    return ::isatty(STDIN_FILENO) == 1;
}
bool output_is_tty() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void enter_raw_input() {
    if (g_raw || !input_is_tty()) return;
    struct termios t;
    if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
    g_saved = t;
    register_restore();
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
#ifdef VSUSP
    t.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl+Z is a key (26), as under DOS
#endif
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) g_raw = 1;
}

void write_out(const char* data, std::size_t size) {
    std::fflush(stdout);
    write_all(data, size);
}

void note_screen_changed() {
    g_screen_changed = 1;
    register_restore();
}

void restore() {
    if (g_screen_changed) {
        g_screen_changed = 0;
        // Default colours, visible cursor, the terminal's own cursor shape.
        static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[0 q";
        write_all(kReset, sizeof kReset - 1);
    }
    if (g_raw) {
        g_raw = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    }
}

}  // namespace terminal

namespace terminal {

void suspend() {
    std::fflush(stdout);
    g_suspended_raw = g_raw != 0;
    restore();
}

void resume() {
    ++g_generation;
    if (g_suspended_raw) enter_raw_input();
    g_suspended_raw = false;
}

unsigned generation() {
    return g_generation;
}

}  // namespace terminal
