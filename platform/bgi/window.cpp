// The SDL2 window: shows the indexed screen through the DAC at a whole
// scale, and feeds its keys to the keyboard layer. Closing it ends the
// program through the clean exit, with exit code 0.
#include "platform/bgi/window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bgi/keymap.hpp"
#include "platform/bgi/screen.hpp"
#include "platform/bgi/screenshot.hpp"
#include "platform/bgi/sharing.hpp"
#include "platform/bgi/textscreen.hpp"
#include "platform/bgi/xerrors.hpp"
#include "platform/exit/exit.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/mouse/mouse.hpp"

namespace bgi::window {
namespace {

SDL_Window* g_window = nullptr;
SDL_Surface* g_frame = nullptr;  // ARGB8888, the window's size
int g_width = 0, g_height = 0;   // the mode the window was made or last resized for
bool g_graphics = false;         // graphics on; otherwise the text screen shows
// Set when the last key press was given to the keyboard whole, so that a
// text input event that the same press may bring is not taken twice.
bool g_swallow_text = false;

int shift_flags_now() {
    SDL_Keymod m = SDL_GetModState();
    int flags = 0;
    if (m & KMOD_RSHIFT) flags |= keyboard::RIGHT_SHIFT;
    if (m & KMOD_LSHIFT) flags |= keyboard::LEFT_SHIFT;
    if (m & KMOD_CTRL) flags |= keyboard::CTRL;
    if (m & KMOD_LALT) flags |= keyboard::ALT;
    return flags;
}

// Held keys for this program and for a guest in view.
void shift_changed() {
    const int flags = shift_flags_now();
    keyboard::set_window_shift_flags(flags);
    if (host::view()) host::send(share::Kind::shift, flags);
}

// What the window shows: a guest's graphics, the text screen or this
// program's graphics.
enum class Shows { nothing, guest, text, own };
Shows shows() {
    if (const auto* v = host::view()) {
        if (v->graphics) return Shows::guest;
        if (text::active()) return Shows::text;
    }
    if (!g_graphics && text::active()) return Shows::text;
    return detail::screen().on ? Shows::own : Shows::nothing;
}

// The size of the screen in view, in its pixels.
void shown_size(int& width, int& height) {
    switch (shows()) {
        case Shows::guest:
            width = host::view()->width;
            height = host::view()->height;
            return;
        case Shows::text:
            width = text::kWidth;
            height = text::kHeight;
            return;
        default:
            width = detail::screen().width;
            height = detail::screen().height;
            return;
    }
}

// A key for whatever is in view.
void give_key(int ch, int ext) {
    switch (shows()) {
        case Shows::guest:
            host::send(share::Kind::key, ch, ext);
            break;
        case Shows::text:
            text::type_key(ch, ext);
            break;
        default:
            if (g_graphics) keyboard::push_window_key(ch, ext);
            break;
    }
}

// Decodes the UTF-8 text of a text input event into code page 437 keys.
void push_text(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = std::strlen(text);
    std::size_t i = 0;
    while (i < n) {
        unsigned long code = p[i];
        int extra = code < 0x80 ? 0 : code < 0xE0 ? 1 : code < 0xF0 ? 2 : 3;
        if (extra) code &= extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++i;
        for (int k = 0; k < extra && i < n; ++k, ++i) code = (code << 6) | (p[i] & 0x3F);
        int c = cp437_from_unicode(code);
        if (shows() == Shows::text)
            text::type_char(code);
        else if (c > 0)
            give_key(c, 0);
    }
}

// The largest whole scale at which the screen fits the window, and the
// offsets that centre it.
struct Placement {
    int scale, left, top;
};
Placement placement(int window_w, int window_h, int width, int height) {
    int scale = std::max(1, std::min(window_w / width, window_h / height));
    return {scale, std::max(0, (window_w - width * scale) / 2),
            std::max(0, (window_h - height * scale) / 2)};
}

// The buttons as each event left them, in the order the events came: a
// release and a new press pumped together stay two changes.
int g_buttons = 0;

int buttons_of(Uint32 state) {
    int buttons = 0;
    if (state & SDL_BUTTON_LMASK) buttons |= 1;
    if (state & SDL_BUTTON_RMASK) buttons |= 2;
    if (state & SDL_BUTTON_MMASK) buttons |= 4;
    return buttons;
}

void button_event(const SDL_MouseButtonEvent& b) {
    const int bit = buttons_of(SDL_BUTTON(b.button));
    g_buttons = b.state == SDL_PRESSED ? g_buttons | bit : g_buttons & ~bit;
}

// The mouse at (wx, wy) in the window, for the screen in view.
void mouse_moved(int wx, int wy) {
    int w = 0, h = 0;
    SDL_GetWindowSize(g_window, &w, &h);
    const Shows in_view = shows();
    if ((in_view != Shows::guest && in_view != Shows::own) || w <= 0 || h <= 0) return;
    int width = 0, height = 0;
    shown_size(width, height);
    Placement p = placement(w, h, width, height);
    int x = std::clamp((wx - p.left) / p.scale, 0, width - 1);
    int y = std::clamp((wy - p.top) / p.scale, 0, height - 1);
    if (in_view == Shows::guest) {
        host::send(share::Kind::mouse, x, y, g_buttons);
    } else {
        mouse::window_mouse_moved(x, y);
        mouse::window_mouse_buttons(g_buttons);
    }
}

CloseHandler g_on_close = nullptr;

[[noreturn]] void closed() {
    if (CloseHandler handler = g_on_close) {
        g_on_close = nullptr;  // once: the handler ends the program
        handler();
    }
    platform::clean_exit(0);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            closed();
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                present();
            break;
        case SDL_KEYDOWN: {
            shift_changed();
            const auto& k = e.key.keysym;
            BiosKey key = bios_key(k.scancode, k.sym, k.mod);
            g_swallow_text = key.handled;
            if (key.handled) give_key(key.ch, key.ext);
            break;
        }
        case SDL_KEYUP:
            shift_changed();
            break;
        case SDL_MOUSEMOTION:
            g_buttons = buttons_of(e.motion.state);
            mouse_moved(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            button_event(e.button);
            mouse_moved(e.button.x, e.button.y);
            break;
        case SDL_MOUSEWHEEL:
            if (shows() == Shows::guest)
                host::send(share::Kind::wheel, e.wheel.y);
            else if (int ch = mouse::wheel_key(e.wheel.y))
                keyboard::push_window_key(ch, 0);
            break;
        case SDL_TEXTINPUT:
            if (!g_swallow_text) push_text(e.text.text);
            break;
        default:
            break;
    }
}

}  // namespace

void pump_events(int wait_ms) {
    if (g_window == nullptr) return;
    SDL_Event e;
    if (wait_ms > 0 && SDL_WaitEventTimeout(&e, wait_ms)) handle(e);
    while (SDL_PollEvent(&e)) handle(e);
}

namespace {

int g_event_fd = -1;  // found when the window opens

// The display connection's descriptor: Xlib's, or Wayland's through the
// client library SDL has loaded.
int find_event_fd() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display) {
        void* library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return -1;
        using GetFd = int (*)(struct wl_display*);
        auto get_fd = reinterpret_cast<GetFd>(::dlsym(library, "wl_display_get_fd"));
        int fd = get_fd ? get_fd(info.info.wl.display) : -1;
        ::dlclose(library);
        return fd;
    }
#endif
    return -1;
}

}  // namespace

int event_fd() {
    return g_window ? g_event_fd : -1;
}

namespace {

void pump(int wait_ms) {
    pump_events(wait_ms);
}

// BRELK_SCALE when it is a whole number from 1 to 16, else the largest
// factor at which the screen fits the desktop.
int initial_scale(int width, int height) {
    if (const char* env = std::getenv("BRELK_SCALE")) {
        char* end = nullptr;
        long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= 1 && v <= 16) return static_cast<int>(v);
    }
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
    return std::max(1, std::min(r.w / width, r.h / height));
}

// SDL falls back to drivers that show nothing (offscreen, dummy) when it
// finds no display, as over ssh: a window there would wait for keys that
// never come. Such a driver counts only when SDL_VIDEODRIVER asks for it.
bool on_a_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
        std::strcmp(driver, "evdev") != 0)
        return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::strstr(asked, driver) != nullptr;
}

}  // namespace

bool open(int width, int height, std::string& why) {
    if (g_window != nullptr) {
        // The window of an earlier mode stays: a new mode only resizes it.
        if (width != g_width || height != g_height) {
            int scale = initial_scale(width, height);
            SDL_SetWindowSize(g_window, width * scale, height * scale);
        }
    } else {
        // The clean exit handles the signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Nothing else in the process uses the session bus: let SDL_Quit close it.
        SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
        // The screen is drawn into the window's own surface. A surface kept in
        // a texture would make SDL destroy the window at the first frame and
        // create another for OpenGL: whoever found the first one (by its
        // title) would lose it, with the keys sent to it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        forgive_events_to_gone_windows();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            return false;
        }
        if (!on_a_display()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
            why = "no display was found (set DISPLAY, or BRELK_VIDEO=headless)";
            return false;
        }
        int scale = initial_scale(width, height);
        std::string title = program_name();
        for (auto& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width * scale, height * scale, SDL_WINDOW_RESIZABLE);
        if (g_window == nullptr) {
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        SDL_StartTextInput();
        g_event_fd = find_event_fd();
    }
    g_width = width;
    g_height = height;
    g_graphics = true;
    keyboard::set_window_source(pump);
    mouse::set_window_mouse(true, width, height);
    present();
    return true;
}

void release() {
    if (g_window == nullptr) return;
    g_graphics = false;
    keyboard::set_window_source(nullptr);
    mouse::set_window_mouse(false);
}

namespace {

// True when the window's own surface holds 32-bit pixels that take the
// colours as the frame does: the picture then goes straight into it.
bool takes_frame_pixels(const SDL_Surface* surface) {
    const std::uint32_t f = surface->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
}

std::uint32_t* row_of(SDL_Surface* surface, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            static_cast<std::size_t>(y) * surface->pitch);
}

// The screen scaled into `out` at (left, top), black around it: each source
// row widened once, without a division per pixel, and copied for the
// scale's other rows.
template <class Colour>
void draw_scaled(SDL_Surface* out, int width, int height, int scale, int left, int top,
                 Colour colour) {
    const int rows = std::min(height * scale, out->h - top);
    const int cols = std::min(width * scale, out->w - left);
    const std::uint32_t black = 0xFF000000u;
    SDL_Rect bands[4] = {{0, 0, out->w, top},
                         {0, top + rows, out->w, out->h - top - rows},
                         {0, top, left, rows},
                         {left + cols, top, out->w - left - cols, rows}};
    for (const SDL_Rect& band : bands)
        if (band.w > 0 && band.h > 0) SDL_FillRect(out, &band, black);
    for (int sy = 0, y = 0; y < rows; ++sy) {
        std::uint32_t* first = row_of(out, top + y) + left;
        for (int sx = 0, x = 0; x < cols; ++sx) {
            const std::uint32_t v = colour(static_cast<std::size_t>(sy) * width + sx);
            for (int k = 0; k < scale && x < cols; ++k) first[x++] = v;
        }
        for (int k = 1; k < scale && y + k < rows; ++k)
            std::memcpy(row_of(out, top + y + k) + left, first, sizeof(std::uint32_t) * cols);
        y += scale;
    }
}

}  // namespace

void present() {
    if (g_window == nullptr) return;
    const auto& s = detail::screen();
    const Shows in_view = shows();
    if (in_view == Shows::nothing) return;
    const bool show_text = in_view == Shows::text;
    const share::Host::View* guest = in_view == Shows::guest ? host::view() : nullptr;
    SDL_Surface* target = SDL_GetWindowSurface(g_window);
    if (target == nullptr) return;
    const bool direct = takes_frame_pixels(target);
    if (!direct && (g_frame == nullptr || g_frame->w != target->w || g_frame->h != target->h)) {
        if (g_frame) SDL_FreeSurface(g_frame);
        g_frame =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (g_frame == nullptr) return;
    }
    SDL_Surface* out = direct ? target : g_frame;
    int width = 0, height = 0;
    shown_size(width, height);
    const std::uint8_t* dac = guest ? guest->dac : &s.dac[0][0];
    const std::uint8_t* pixels = guest ? guest->pixels : s.pixels.data();
    auto [scale, left, top] = placement(out->w, out->h, width, height);
    if (direct && SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return;
    if (show_text) {
        // The text screen in true colours.
        static std::vector<std::uint32_t> cells;
        cells.resize(static_cast<std::size_t>(width) * height);
        text::render(cells.data(), width);
        draw_scaled(out, width, height, scale, left, top, [&](std::size_t i) { return cells[i]; });
    } else {
        // Graphics through the DAC.
        std::uint32_t colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | (std::uint32_t{detail::expand6(dac[3 * i])} << 16) |
                         (std::uint32_t{detail::expand6(dac[3 * i + 1])} << 8) |
                         detail::expand6(dac[3 * i + 2]);
        draw_scaled(out, width, height, scale, left, top,
                    [&](std::size_t i) { return colours[pixels[i]]; });
    }
    if (direct && SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    if (!direct) SDL_BlitSurface(g_frame, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(g_window);
}

void set_close_handler(CloseHandler handler) {
    g_on_close = handler;
}

void close() {
    if (g_window == nullptr) return;
    release();
    SDL_StopTextInput();
    if (g_frame) SDL_FreeSurface(g_frame);
    g_frame = nullptr;
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_event_fd = -1;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With nothing else of SDL in use, SDL_Quit also lets go of what the
    // video subsystem's helpers (the session bus, input methods) still hold.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool is_open() {
    return g_window != nullptr;
}

}  // namespace bgi::window
