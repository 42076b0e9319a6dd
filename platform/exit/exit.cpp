// The clean exit: cleanups registered and run once, newest first, on every
// way out, and termination signals recorded for the waits.
#include "platform/exit/exit.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace platform {
namespace {

constexpr int kMaxCleanups = 32;
Cleanup g_cleanups[kMaxCleanups];
volatile std::sig_atomic_t g_count = 0;
bool g_installed = false;

volatile std::sig_atomic_t g_signal = 0;
int g_wake[2] = {-1, -1};

constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Only what is safe in a handler: a flag, a byte into the pipe, _exit.
void on_signal(int sig) {
    if (g_signal != 0) _exit(128 + sig);
    g_signal = sig;
    if (g_wake[1] >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(g_wake[1], &byte, 1);
        (void)ignored;
    }
}

void at_exit_hook() {
    run_cleanups();
}

void install() {
    if (g_installed) return;
    g_installed = true;
    std::atexit(at_exit_hook);
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kTermination) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = 0;  // no restart: a blocking call returns with EINTR
    for (int sig : kTermination) {
        struct sigaction old {};
        // A signal the program was started with ignored stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

void at_clean_exit(Cleanup fn) {
    install();
    for (int i = 0; i < g_count; ++i)
        if (g_cleanups[i] == fn) return;
    if (g_count < kMaxCleanups) {
        g_cleanups[g_count] = fn;
        g_count = g_count + 1;
    }
}

void cancel_clean_exit(Cleanup fn) {
    for (int i = 0; i < g_count; ++i)
        if (g_cleanups[i] == fn) g_cleanups[i] = nullptr;
}

void run_cleanups() {
    // Taken off the list before it runs, so that a cleanup that ends the
    // process never runs one twice.
    while (g_count > 0) {
        int i = g_count - 1;
        Cleanup fn = g_cleanups[i];
        g_cleanups[i] = nullptr;
        g_count = i;
        if (fn) fn();
    }
}

[[noreturn]] void clean_exit(int code) {
    run_cleanups();
    std::fflush(nullptr);
    std::exit(code);
}

void catch_termination_signals() {
    install();
}

int pending_signal() {
    return g_signal;
}

int signal_fd() {
    return g_wake[0];
}

[[noreturn]] void end_by_signal() {
    int sig = g_signal != 0 ? g_signal : SIGTERM;
    run_cleanups();
    std::fflush(nullptr);
    if (sig == SIGQUIT) sig = SIGTERM;
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

}  // namespace platform
