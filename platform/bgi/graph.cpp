// Starting and ending graphics: the built-in driver table, graphresult and
// its messages, the backend chosen by BRELK_VIDEO, and the keyboard's wait
// hook, which presents the screen and takes the screenshots.
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bgi/bgi.hpp"
#include "platform/bgi/screen.hpp"
#include "platform/bgi/screenshot.hpp"
#include "platform/bgi/sharing.hpp"
#include "platform/bgi/textmode.hpp"
#include "platform/bgi/textscreen.hpp"
#include "platform/bgi/window.hpp"
#include "platform/exit/exit.hpp"
#include "platform/frame/frame.hpp"
#include "platform/keyboard/keyboard.hpp"

namespace bgi {
namespace {

struct Mode {
    int width, height;
};
constexpr Mode kSvga256Modes[] = {{320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
constexpr int kModeCount = 5;

// Drivers registered with installuserdriver get numbers from 10 on, as the
// BGI numbers user drivers after its own.
constexpr int kFirstUserDriver = 10;
constexpr int kMaxUserDrivers = 10;
std::string g_user_drivers[kMaxUserDrivers];
int g_user_driver_count = 0;

int g_result = grOk;
int g_failed_code = grOk;  // the code whose message is in g_failed_text
char g_failed_text[160] = "";

void fail(int code, const char* text) {
    g_result = code;
    g_failed_code = code;
    std::snprintf(g_failed_text, sizeof g_failed_text, "%s", text);
}

// "svga256", "SVGA256.BGI" and "SVGA256" all name the built-in driver.
bool is_svga256(const std::string& name) {
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "SVGA256" || upper == "SVGA256.BGI";
}

bool g_windowed = false;           // in a window: this program's own or its host's
bool g_guest = false;              // in the window of the program that started this one
bool g_text_wanted = false;        // text_screen_in_window was called
bool g_changed = false;            // drawn since the last frame
std::int64_t g_last_frame_ns = 0;  // when that frame was shown
constexpr std::int64_t kFrameNs = 1000000000 / 60;

std::int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void show_frame() {
    if (!g_windowed || !graphics_on()) return;
    if (g_guest)
        guest::present();
    else
        window::present();
    g_changed = false;
    g_last_frame_ns = now_ns();
}

// The frame hook: the screen if it changed.
void show_changes() {
    if (g_changed) show_frame();
}

void on_wait() {
    if (!graphics_on()) return;
    present();
    take_screenshot();
}

// closegraph: the window stays open for the next initgraph, so that a
// program going in and out of graphics keeps one window.
void end_graphics() {
    frame::set_presenter(nullptr);
    if (g_guest)
        guest::release();
    else if (g_windowed)
        window::release();
    if (graphics_on()) {
        detail::close_screen();
        keyboard::set_wait_hook(nullptr);
    }
    if (g_windowed && !g_guest) textmode::enter();
    g_windowed = false;
    g_guest = false;
}

// The end of the program, by whatever path: safe to run any number of times
// and after the program's static objects are gone.
void shut_down() {
    end_graphics();
    textmode::stop();
    frame::set_presenter(nullptr);
    guest::detach();
    host::stop();
    window::close();
    text::stop();
}

// The text screen goes into the window unless BRELK_TEXT=terminal asks for
// the terminal the program was started from.
void start_text_screen() {
    if (!g_text_wanted || text::active()) return;
    const char* where = std::getenv("BRELK_TEXT");
    if (where && std::strcmp(where, "terminal") == 0) return;
    if (text::start()) textmode::start();
}

}  // namespace

int installuserdriver(const char* name, int (*)()) {
    if (name == nullptr || *name == '\0') {
        g_result = grError;
        return grError;
    }
    for (int i = 0; i < g_user_driver_count; ++i)
        if (g_user_drivers[i] == name) return kFirstUserDriver + i;
    if (g_user_driver_count == kMaxUserDrivers) {
        g_result = grError;
        return grError;
    }
    g_user_drivers[g_user_driver_count] = name;
    return kFirstUserDriver + g_user_driver_count++;
}

void initgraph(int* graphdriver, int* graphmode, const char*) {
    end_graphics();
    textmode::leave();
    g_result = grOk;
    char text[160];
    int driver = graphdriver ? *graphdriver : -1;
    int mode = graphmode ? *graphmode : -1;
    std::string name;
    if (driver == DETECT) {
        name = "SVGA256";
        mode = 2;
    } else if (driver >= kFirstUserDriver && driver < kFirstUserDriver + g_user_driver_count) {
        name = g_user_drivers[driver - kFirstUserDriver];
    } else {
        std::snprintf(text, sizeof text, "Graphics driver number %d is not installed", driver);
        fail(grInvalidDriver, text);
    }
    if (g_result == grOk && !is_svga256(name)) {
        std::snprintf(text, sizeof text,
                      "Graphics driver %.40s is not built in (the built-in driver is SVGA256)",
                      name.c_str());
        fail(grFileNotFound, text);
    }
    if (g_result == grOk && (mode < 0 || mode >= kModeCount)) {
        std::snprintf(text, sizeof text,
                      "Graphics mode %d is not a mode of SVGA256 (0 to 4: 320x200, 640x400, "
                      "640x480, 800x600, 1024x768)",
                      mode);
        fail(grInvalidMode, text);
    }
    const char* video = std::getenv("BRELK_VIDEO");
    std::string backend = video && *video ? video : "window";
    if (g_result == grOk && backend != "window" && backend != "headless") {
        std::snprintf(text, sizeof text, "BRELK_VIDEO=%.40s is not a display (window or headless)",
                      backend.c_str());
        fail(grNotDetected, text);
    }
    if (g_result != grOk) {
        if (graphdriver) *graphdriver = g_result;
        return;
    }
    const Mode& m = kSvga256Modes[mode];
    detail::open_screen(m.width, m.height);
    if (backend == "window" && guest::attach(m.width, m.height)) {
        // The window of the program that started this one: no window here.
        g_windowed = true;
        g_guest = true;
        frame::set_presenter(show_changes);
        show_frame();
    } else if (backend == "window") {
        std::string why;
        if (!window::open(m.width, m.height, why)) {
            detail::close_screen();
            std::snprintf(text, sizeof text, "The graphics window cannot be opened: %.100s",
                          why.c_str());
            fail(grNotDetected, text);
            if (graphdriver) *graphdriver = g_result;
            return;
        }
        g_windowed = true;
        host::start();
        textmode::start();
        start_text_screen();
        g_changed = false;
        g_last_frame_ns = now_ns();
        frame::set_presenter(show_changes);
    }
    keyboard::set_wait_hook(on_wait);
    platform::at_clean_exit(shut_down);
}

int graphresult() {
    int r = g_result;
    g_result = grOk;
    return r;
}

const char* grapherrormsg(int errorcode) {
    if (errorcode != grOk && errorcode == g_failed_code) return g_failed_text;
    switch (errorcode) {
        case grOk:
            return "No error";
        case grNoInitGraph:
            return "Graphics not initialized";
        case grNotDetected:
            return "No graphics display found";
        case grFileNotFound:
            return "Graphics driver not found";
        case grInvalidDriver:
            return "Invalid graphics driver";
        case grNoLoadMem:
            return "Not enough memory to load the driver";
        case grNoScanMem:
            return "Out of memory in scan fill";
        case grNoFloodMem:
            return "Out of memory in flood fill";
        case grFontNotFound:
            return "Font file not found";
        case grNoFontMem:
            return "Not enough memory to load the font";
        case grInvalidMode:
            return "Invalid graphics mode for the driver";
        case grError:
            return "Graphics error";
        case grIOerror:
            return "Graphics input/output error";
        case grInvalidFont:
            return "Invalid font file";
        case grInvalidFontNum:
            return "Invalid font number";
        case grInvalidVersion:
            return "Invalid driver version";
        default:
            return "Unknown graphics error";
    }
}

void closegraph() {
    end_graphics();
}
void restorecrtmode() {
    end_graphics();
}

void present() {
    show_frame();
}

void text_screen_in_window() {
    g_text_wanted = true;
}

namespace {

int g_message_code = 0;

[[noreturn]] void end_with_message_code() {
    platform::clean_exit(g_message_code);
}

}  // namespace

void show_message_and_end(const char* text, int exit_code) {
    g_message_code = exit_code;
    // Drawn as graphics: the text screen stays where it was.
    const bool text_wanted = g_text_wanted;
    g_text_wanted = false;
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, nullptr);
    g_text_wanted = text_wanted;
    if (graphresult() != grOk) platform::clean_exit(exit_code);
    window::set_close_handler(end_with_message_code);
    cleardevice();
    setcolor(WHITE);
    constexpr int kColumns = 78, kLine = 12;
    const int last = getmaxy() - 3 * kLine;
    int y = kLine;
    std::string line;
    auto put = [&] {
        if (y <= last) outtextxy(8, y, line.c_str());
        y += kLine;
        line.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n') {
            put();
            continue;
        }
        line += *p;
        if (line.size() == kColumns) put();
    }
    if (!line.empty()) put();
    line = "Press a key to close this window.";
    y = std::min(y + kLine, last + kLine);
    put();
    keyboard::getch();
    platform::clean_exit(exit_code);
}

namespace detail {

void drawn() {
    if (!g_windowed) return;
    g_changed = true;
    if (now_ns() - g_last_frame_ns >= kFrameNs) show_frame();
}

}  // namespace detail

}  // namespace bgi
