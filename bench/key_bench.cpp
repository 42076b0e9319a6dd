// A key typed into BRELK's window on its way to a viewer that runs in it.
// A host opens the window and runs a guest through the command interpreter,
// as BRELK runs TEXLOOK; the benchmark sends key presses to that window over
// a display connection of its own and times each until the guest has read
// the key. It needs an X server (DISPLAY); bench_table starts one for it.
//
//   bench_keys --host FD    the window's owner; runs the guest, then ends
//   bench_keys --guest FD   in the host's window: one byte on FD a key read
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/system.hpp"
#include "platform/keyboard/keyboard.hpp"

extern char** environ;

namespace {

std::string self_path() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    return std::string(path, static_cast<std::size_t>(n));
}

bool start_graphics() {
    int driver = bgi::installuserdriver("SVGA256");
    int mode = 2;  // BRELK's and TEXLOOK's 640 x 480
    bgi::initgraph(&driver, &mode, "");
    return bgi::graphresult() == bgi::grOk;
}

int host(const char* fd) {
    if (!start_graphics()) return 1;
    // Out of graphics, as BRELK before it runs a viewer: the window stays.
    bgi::closegraph();
    const std::string line = self_path() + " --guest " + fd;
    return dos::system(line.c_str());
}

int guest(int fd) {
    if (!start_graphics()) return 1;
    bgi::cleardevice();
    bgi::present();
    if (::write(fd, "R", 1) != 1) return 1;
    for (;;) {
        int c = keyboard::getch();
        if (c == 27) break;
        if (c == 0) keyboard::getch();
        if (::write(fd, "k", 1) != 1) return 1;
    }
    bgi::closegraph();
    return 0;
}

// The host and its guest, and the window they show, while the benchmark runs.
struct Session {
    Display* display = nullptr;
    Window window = 0;
    int keys = -1;  // the guest's bytes
    pid_t host = -1;
    bool ok = false;

    Session() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        keys = fds[0];
        ::fcntl(keys, F_SETFD, FD_CLOEXEC);
        const std::string self = self_path(), fd = std::to_string(fds[1]);
        ::setenv("BRELK_VIDEO", "window", 1);
        ::setenv("BRELK_SCALE", "1", 1);
        for (const char* v : {"BRELK_KEYS", "BRELK_KEYS_FILE", "BRELK_SCREENSHOTS", "BRELK_SCREEN"})
            ::unsetenv(v);
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--host"),
                        const_cast<char*>(fd.c_str()), nullptr};
        if (::posix_spawn(&host, self.c_str(), nullptr, nullptr, argv, environ) != 0) host = -1;
        ::close(fds[1]);
        char ready = 0;
        if (host < 0 || ::read(keys, &ready, 1) != 1 || ready != 'R') return;
        display = XOpenDisplay(nullptr);
        if (!display) return;
        for (int tries = 0; tries < 500 && !window; ++tries) {
            window = find(DefaultRootWindow(display), "BENCH_KEYS");
            if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The guest's first frame reaches the window before the first key.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ok = window != 0;
    }

    ~Session() {
        if (display && window) send(XK_Escape, KeyPress);
        if (host > 0) {
            if (!ok) ::kill(host, SIGTERM);
            // Esc ends the guest and then the host; a host that stays is ended.
            bool ended = false;
            for (int i = 0; i < 1000 && !ended; ++i) {
                ended = ::waitpid(host, nullptr, WNOHANG) != 0;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!ended) {
                ::kill(host, SIGKILL);
                ::waitpid(host, nullptr, 0);
            }
        }
        if (display) XCloseDisplay(display);
    }

    Window find(Window w, const char* name) {
        char* title = nullptr;
        if (XFetchName(display, w, &title) && title) {
            const bool same = std::strcmp(title, name) == 0;
            XFree(title);
            if (same) return w;
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) found = find(children[i], name);
            if (children) XFree(children);
        }
        return found;
    }

    // A key event as the server gives it to the focused window.
    void send(KeySym key, int type) {
        XKeyEvent e{};
        e.type = type;
        e.display = display;
        e.window = window;
        e.root = DefaultRootWindow(display);
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(display, key);
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
        XFlush(display);
    }
};

void BM_KeyIntoAViewer(benchmark::State& state) {
    static Session s;
    if (!s.ok) {
        state.SkipWithError("no window (DISPLAY?)");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // As a user types: the host has gone back to its wait, and each key
        // comes at another moment of the slice a waiting host would sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(11000 + 1300 * (n++ % 7)));
        const auto start = std::chrono::steady_clock::now();
        s.send(XK_Right, KeyPress);
        char c;
        if (::read(s.keys, &c, 1) != 1) {
            state.SkipWithError("the guest ended");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        s.send(XK_Right, KeyRelease);
    }
}
BENCHMARK(BM_KeyIntoAViewer)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--host") == 0) return host(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--guest") == 0) return guest(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
