#include "tests/support/xwindows.hpp"

// Before the X library, whose macros (None, Bool, ...) the test headers must not see.
#include "tests/support/xdisplay.hpp"

#include <X11/Xlib.h>

namespace test {

CreatedWindows::CreatedWindows(const XServer& x) {
    display_ = XOpenDisplay(x.display().c_str());
    if (display_ == nullptr) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Once the server has the request, every window made after it is reported.
    XSync(display_, False);
}

CreatedWindows::~CreatedWindows() {
    if (display_) XCloseDisplay(display_);
}

std::vector<std::string> CreatedWindows::ids() {
    if (display_ == nullptr) return {};
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == CreateNotify) ids_.push_back(std::to_string(e.xcreatewindow.window));
    }
    return ids_;
}

}  // namespace test
