// kbhit, getch and the shift flags: keys taken from the key script, the
// window or the terminal, in that order.
#include "platform/keyboard/keyboard.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/conio/terminal.hpp"
#include "platform/exit/exit.hpp"
#include "platform/frame/frame.hpp"
#include "platform/keyboard/keynames.hpp"
#include "platform/keyboard/scriptqueue.hpp"
#include "platform/keyboard/termdecode.hpp"

namespace keyboard {
namespace {

// How long the rest of an escape sequence may take to arrive before the
// bytes so far are taken as they are (a lone Esc).
constexpr int kSequenceWaitMs = 50;
// Keys the window may queue ahead, as the BIOS buffer held 15.
constexpr std::size_t kWindowQueue = 64;

struct State {
    int pending_ext = -1;  // second byte of an extended key still to give
    bool hook_due = true;  // the next wait is a wait for a new key
    WaitHook hook = nullptr;
    WindowPump pump = nullptr;
    std::deque<Key> window_keys;
    int window_flags = 0;
    int script_flags = 0;  // the modifier of the script key read last
    // Terminal input not yet decoded.
    unsigned char in[64];
    std::size_t in_len = 0;
    bool in_end = false;
};

State g;

void run_hook() {
    if (!g.hook_due) return;
    g.hook_due = false;
    if (g.hook) g.hook();
}

[[noreturn]] void script_ended() {
    run_hook();
    std::fflush(stdout);
    std::fprintf(stderr, "BRELK_KEYS: the key script has no more keys\n");
    platform::clean_exit(99);
}

// ---- Terminal ---------------------------------------------------------------

// Reads what standard input has, waiting at most wait_ms (-1: no limit).
// False when nothing came in time.
bool fill(int wait_ms) {
    if (g.in_end) return false;
    if (g.in_len == sizeof g.in) return true;
    // A termination signal wakes the wait; the caller acts on it. The
    // frame's waits keep a window going meanwhile.
    if (!frame::wait_readable(STDIN_FILENO, platform::signal_fd(), wait_ms)) return false;
    ssize_t n = ::read(STDIN_FILENO, g.in + g.in_len, sizeof g.in - g.in_len);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
        g.in_end = true;  // end of file, hang-up or no standard input at all
        return false;
    }
    g.in_len += static_cast<std::size_t>(n);
    return true;
}

// A key decoded from the terminal; waits at most wait_ms for its first byte.
bool terminal_key(int wait_ms, Key& out) {
    terminal::enter_raw_input();
    for (;;) {
        if (g.in_len > 0) {
            Decoded d = decode_terminal(g.in, g.in_len, false);
            if (d.consumed == 0) {
                // The start of a sequence: give the rest a moment to come,
                // then take the bytes as they are.
                if (g.in_len < sizeof g.in && fill(kSequenceWaitMs)) continue;
                d = decode_terminal(g.in, g.in_len, true);
                if (d.consumed == 0) d.consumed = 1;  // never stall on a byte
            }
            std::memmove(g.in, g.in + d.consumed, g.in_len - d.consumed);
            g.in_len -= d.consumed;
            if (d.valid) {
                out = d.key;
                return true;
            }
            continue;
        }
        if (g.in_end) {
            out = Key{27, 0, 0};
            return true;
        }
        if (!fill(wait_ms)) {
            if (g.in_end) continue;
            if (platform::pending_signal()) return false;
            if (wait_ms >= 0) return false;
        }
    }
}

// A decoded key stays here between kbhit and getch.
bool g_have_terminal_key = false;
Key g_terminal_key;

bool terminal_ready(int wait_ms) {
    if (!g_have_terminal_key) g_have_terminal_key = terminal_key(wait_ms, g_terminal_key);
    return g_have_terminal_key;
}

// ---- Window -------------------------------------------------------------------

bool window_ready(int wait_ms) {
    if (g.window_keys.empty() && g.pump) g.pump(wait_ms);
    return !g.window_keys.empty();
}

// ---- One key from the source in charge -------------------------------------

// Ends the program when a termination signal came during a wait.
void act_on_signal() {
    if (platform::pending_signal()) platform::end_by_signal();
}

Key read_key() {
    act_on_signal();
    if (script::active()) {
        if (g.pump) g.pump(0);
        Key key;
        if (!script::take(key)) script_ended();
        // Its modifier is held until the next key is read.
        g.script_flags = key.shift & 0x0F;
        return key;
    }
    for (;;) {
        act_on_signal();
        if (g.pump) {
            if (window_ready(50)) {
                Key key = g.window_keys.front();
                g.window_keys.pop_front();
                return key;
            }
            continue;
        }
        if (terminal_ready(-1)) {
            g_have_terminal_key = false;
            return g_terminal_key;
        }
    }
}

}  // namespace

int kbhit() {
    if (g.pending_ext >= 0) return 1;
    act_on_signal();
    frame::show();
    if (script::active()) {
        if (g.pump) g.pump(0);
        return script::peek() ? 1 : 0;
    }
    if (g.pump) return window_ready(0) ? 1 : 0;
    return terminal_ready(0) ? 1 : 0;
}

int getch() {
    if (g.pending_ext >= 0) {
        int ext = g.pending_ext;
        g.pending_ext = -1;
        return ext;
    }
    run_hook();
    frame::show();
    Key key = read_key();
    g.hook_due = true;
    if (key.ch != 0) return key.ch & 0xFF;
    g.pending_ext = key.ext & 0xFF;
    return 0;
}

int shift_flags() {
    if (script::active()) return g.script_flags;
    return g.pump ? g.window_flags : 0;
}

void wait_for_key(int max_ms) {
    if (g.pending_ext >= 0) return;
    act_on_signal();
    frame::show();
    if (script::active()) {
        if (g.pump) g.pump(0);
        if (!script::peek()) script_ended();
        return;
    }
    run_hook();
    if (g.pump) {
        window_ready(max_ms);
    } else {
        terminal_ready(max_ms);
    }
    act_on_signal();
}

void set_window_source(WindowPump pump) {
    g.pump = pump;
    if (!pump) {
        g.window_keys.clear();
        g.window_flags = 0;
    }
}

void push_window_key(int ch, int ext) {
    if (g.window_keys.size() >= kWindowQueue) return;  // full: the key is lost, as on a PC
    Key key;
    key.ch = ch & 0xFF;
    key.ext = ext & 0xFF;
    g.window_keys.push_back(key);
}

void set_window_shift_flags(int flags) {
    g.window_flags = flags & 0x0F;
}

void set_wait_hook(WaitHook hook) {
    g.hook = hook;
}

}  // namespace keyboard
