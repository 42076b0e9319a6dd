// Presenting a frame in the window, in-process: the graphics screen scaled
// into BRELK's window at 1400 x 1100, as the window shows every change. It
// needs an X server (DISPLAY); bench_table starts one of its own for it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/bgi/bgi.hpp"
#include "platform/bgi/window.hpp"

namespace {

struct Setup {
    bool ok = false;
    Setup() {
        setenv("BRELK_VIDEO", "window", 1);
        setenv("BRELK_AUDIO", "none", 1);
        for (const char* v : {"BRELK_KEYS", "BRELK_KEYS_FILE", "BRELK_SCREENSHOTS", "BRELK_SCALE"})
            unsetenv(v);
        int driver = bgi::installuserdriver("SVGA256");
        int mode = 2;  // 640 x 480, BRELK's menus
        bgi::initgraph(&driver, &mode, "");
        if (bgi::graphresult() != bgi::grOk) return;
        // The window of this process is the first SDL made.
        SDL_Window* window = SDL_GetWindowFromID(1);
        if (window == nullptr) return;
        SDL_SetWindowSize(window, 1400, 1100);
        bgi::window::pump_events(50);
        // A picture of every colour, so no row is alike.
        for (int y = 0; y <= bgi::getmaxy(); ++y)
            for (int x = 0; x <= bgi::getmaxx(); ++x) bgi::putpixel(x, y, (x * 7 + y * 3) & 255);
        ok = true;
    }
    ~Setup() { bgi::closegraph(); }
};

void BM_WindowPresent(benchmark::State& state) {
    static Setup s;
    if (!s.ok) {
        state.SkipWithError("no window (DISPLAY?)");
        return;
    }
    for (auto _ : state) bgi::window::present();
}
BENCHMARK(BM_WindowPresent);

}  // namespace

BENCHMARK_MAIN();
