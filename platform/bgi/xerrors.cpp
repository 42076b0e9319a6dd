// The X error handler of the window's process, set through the X library
// that SDL uses (the same shared library, loaded here first when needed).
#include "platform/bgi/xerrors.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

namespace bgi::window {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);
using SetHandler = Handler (*)(Handler);

Handler g_before = nullptr;

int on_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return g_before ? g_before(display, error) : 0;
}

}  // namespace

void forgive_events_to_gone_windows() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return;
    // Kept loaded to the end: the handler must outlive SDL's use of it.
    static void* const x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr) return;
    auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetErrorHandler"));
    if (set == nullptr) return;
    Handler before = set(on_error);
    if (before != on_error) g_before = before;
}

}  // namespace bgi::window
