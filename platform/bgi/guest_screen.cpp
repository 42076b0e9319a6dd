// The guest's side of the one window (see sharing.hpp).
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bgi/screen.hpp"
#include "platform/bgi/sharing.hpp"
#include "platform/exit/exit.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/mouse/mouse.hpp"
#include "platform/share/guest.hpp"

namespace bgi::guest {
namespace {

// How long a host may take to hand over the shared screen. Only a guard
// against a socket that takes connections and never answers: the host
// answers from its wait for the child, at once.
constexpr int kHelloWaitMs = 10000;

share::Guest* g_guest = nullptr;
bool g_tried = false;   // a connection was tried: at most once a program
bool g_on = false;      // graphics on in the host's window
bool g_ending = false;  // the host is gone

[[noreturn]] void host_gone() {
    // As when the window is closed.
    g_ending = true;
    platform::clean_exit(0);
}

bool send(share::Kind kind, int a = 0, int b = 0) {
    if (!g_guest || g_ending) return false;
    if (g_guest->send({static_cast<std::uint32_t>(kind), a, b, 0})) return true;
    host_gone();
}

// The host's messages, waiting at most wait_ms for the first.
void pump(int wait_ms) {
    share::Message m;
    for (int wait = wait_ms; g_guest && !g_ending; wait = 0) {
        int r = g_guest->receive(m, wait);
        if (r < 0) host_gone();
        if (r == 0) return;
        if (!g_on) continue;  // the text screen's keys go by the terminal
        switch (static_cast<share::Kind>(m.kind)) {
            case share::Kind::key:
                keyboard::push_window_key(m.a, m.b);
                break;
            case share::Kind::shift:
                keyboard::set_window_shift_flags(m.a);
                break;
            case share::Kind::mouse:
                mouse::window_mouse_moved(m.a, m.b);
                mouse::window_mouse_buttons(m.c);
                break;
            case share::Kind::wheel:
                if (int ch = mouse::wheel_key(m.a)) keyboard::push_window_key(ch, 0);
                break;
            default:
                break;
        }
    }
}

}  // namespace

bool attach(int width, int height) {
    if (!g_guest) {
        if (g_tried) return false;
        g_tried = true;
        const char* path = std::getenv(share::kVariable);
        if (path == nullptr || *path == '\0') return false;
        auto* guest = new share::Guest;
        std::string why;
        if (!guest->connect(path, kHelloWaitMs, why)) {
            delete guest;
            return false;
        }
        g_guest = guest;
    }
    if (!send(share::Kind::mode, width, height)) return false;
    g_on = true;
    keyboard::set_window_source(pump);
    mouse::set_window_mouse(true, width, height);
    return true;
}

bool attached() {
    return g_guest != nullptr && g_on;
}

void present() {
    if (!attached()) return;
    const auto& s = detail::screen();
    if (!s.on) return;
    std::memcpy(g_guest->dac(), s.dac, sizeof s.dac);
    std::memcpy(g_guest->pixels(), s.pixels.data(), s.pixels.size());
    send(share::Kind::frame);
}

void release() {
    if (!attached()) return;
    g_on = false;
    keyboard::set_window_source(nullptr);
    mouse::set_window_mouse(false);
    send(share::Kind::text);
}

void detach() {
    if (!g_guest) return;
    g_on = false;
    g_guest->disconnect();
}

}  // namespace bgi::guest
