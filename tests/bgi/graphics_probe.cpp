// Ends a program in each of the ways a program of the suite can end while
// graphics are on:  graphics_probe HOW
//   return   returns from main with graphics still on
//   exit     calls exit(0) with graphics on
//   clean    ends through the clean exit with graphics on
//   twice    closes graphics twice, starts them again and returns
//   gone     in the window: sends events to a window that is gone, as SDL's
//            wake-ups may arrive, while graphics are on and after they end
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/bgi/bgi.hpp"
#include "platform/exit/exit.hpp"

namespace {

bool start() {
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    if (bgi::graphresult() != bgi::grOk) return false;
    bgi::setcolor(14);
    bgi::line(0, 0, 639, 479);
    return true;
}

Display* g_display = nullptr;

// An event for a window that was made and destroyed again.
void send_to_gone_window() {
    Window gone = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(g_display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 8;
    XSendEvent(g_display, gone, False, NoEventMask, &event);
}

// Registered before graphics start, so it runs after their end.
void answer_after_the_end() {
    XSync(g_display, False);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 3;
    const char* how = argv[1];
    if (std::strcmp(how, "gone") == 0) {
        g_display = XOpenDisplay(nullptr);
        if (g_display == nullptr) return 5;
        std::atexit(answer_after_the_end);
    }
    if (!start()) return 3;
    if (g_display) {
        send_to_gone_window();
        XSync(g_display, False);
        // Its answer comes after the window's end.
        send_to_gone_window();
        XFlush(g_display);
    }
    if (std::strcmp(how, "exit") == 0) std::exit(0);
    if (std::strcmp(how, "clean") == 0) platform::clean_exit(0);
    if (std::strcmp(how, "twice") == 0) {
        bgi::closegraph();
        bgi::closegraph();
        if (!start()) return 4;
    }
    return 0;
}
