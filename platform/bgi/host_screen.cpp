// The host's side of the one window (see sharing.hpp).
#include <cstdlib>
#include <string>

#include "platform/bgi/sharing.hpp"
#include "platform/bgi/window.hpp"

namespace bgi::host {
namespace {

// Kept to the program's end (the clean exit may run after static objects
// are gone).
share::Host* g_host = nullptr;

}  // namespace

void start() {
    if (g_host) return;
    auto* host = new share::Host;
    std::string why;
    if (!host->prepare(why)) {
        delete host;
        return;
    }
    g_host = host;
    // The programs started from now on find the window here.
    ::setenv(share::kVariable, g_host->socket_path().c_str(), 1);
}

void stop() {
    if (!g_host) return;
    g_host->remove();
    ::unsetenv(share::kVariable);
}

void child_starting() {
    if (g_host) g_host->listen();
}

void child_ended() {
    if (!g_host || (!g_host->listening() && g_host->view() == nullptr)) return;
    const bool had_guest = g_host->view() != nullptr;
    g_host->close_all();
    if (had_guest) window::present();
}

void watch(std::vector<pollfd>& fds) {
    if (g_host) g_host->watch(fds);
}

void serve() {
    if (g_host && g_host->serve()) window::present();
}

const share::Host::View* view() {
    return g_host ? g_host->view() : nullptr;
}

void send(share::Kind kind, int a, int b, int c) {
    if (g_host) g_host->send({static_cast<std::uint32_t>(kind), a, b, c});
}

}  // namespace bgi::host
