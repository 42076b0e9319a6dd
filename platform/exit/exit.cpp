#include "platform/exit/exit.hpp"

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

void on_signal(int sig) {
    run_cleanups();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void at_exit_hook() { run_cleanups(); }

void install() {
    if (g_installed) return;
    g_installed = true;
    std::atexit(at_exit_hook);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_signal);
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
    // process or a signal arriving meanwhile never runs one twice.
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

}  // namespace platform
