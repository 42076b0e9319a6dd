// Drawing on the headless screen, in-process: BRELK's main menu and pages
// of the list picker. Keys reach the picker the way the window gives them,
// through the keyboard's window source, so no key file is read between
// pages; the pages are timed between successive key reads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brelk/brelk.hpp"
#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "toolkit/toolkit.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPcPgDn = 81, kPcEsc = 27;  // PC BIOS codes of the keys fed
constexpr int kPages = 32;                // PgDn keys per picker call

// ---- The keys fed to the picker ----------------------------------------------

struct Feed {
    int pgdn_left = 0;
    bool esc_given = false;
    std::vector<Clock::time_point> reads;  // when each key was asked for
};
Feed g_feed;

void pump(int) {
    g_feed.reads.push_back(Clock::now());
    if (g_feed.pgdn_left > 0) {
        --g_feed.pgdn_left;
        keyboard::push_window_key(0, kPcPgDn);
    } else if (!g_feed.esc_given) {
        g_feed.esc_given = true;
        keyboard::push_window_key(kPcEsc, 0);
    }
}

// ---- The screen and the list --------------------------------------------------

struct Setup {
    fs::path dir;
    std::string list;
    Setup() {
        setenv("BRELK_VIDEO", "headless", 1);
        setenv("BRELK_AUDIO", "none", 1);
        for (const char* v : {"BRELK_KEYS", "BRELK_KEYS_FILE", "BRELK_SCREENSHOTS"}) unsetenv(v);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelk-screen-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        list = (dir / "names.lst").string();
        std::ofstream out(list);
        char line[32];
        for (int i = 0; i < 4000; ++i) {
            std::snprintf(line, sizeof line, "F%05d.BM\n", i);
            out << line;
        }
        // BRELK's settings defaults and its 640 x 480 mode, as top_menu sets out.
        MENU_FORE = 15, MENU_BACK = 14, MENU_BORDER = 9;
        PICK_FORE = 15, PICK_BACK = 0, PICK_BORDER = 15, PICK_HILITE = 12;
        int driver = bgi::installuserdriver("SVGA256");
        int mode = 2;
        bgi::initgraph(&driver, &mode, "");
        if (bgi::graphresult() != bgi::grOk) std::abort();
        OUT_X = (bgi::getmaxx() - 318) / 2 + 48;
        OUT_Y = (bgi::getmaxy() - 198) / 2;
        keyboard::set_window_source(pump);
    }
    ~Setup() {
        keyboard::set_window_source(nullptr);
        bgi::closegraph();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void touch_screen() {
    benchmark::DoNotOptimize(bgi::framebuffer()[0]);
    benchmark::ClobberMemory();
}

// ---- Benchmarks ----------------------------------------------------------------

// What every key of the main menu costs: the menu drawn over itself.
void BM_MainMenuRedraw(benchmark::State& state) {
    setup();
    bgi::cleardevice();
    write_top_menu();
    for (auto _ : state) {
        write_top_menu();
        touch_screen();
    }
}
BENCHMARK(BM_MainMenuRedraw);

// After a sub-menu: the screen cleared and the menu drawn from nothing.
void BM_MainMenuAfterClear(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        bgi::cleardevice();
        write_top_menu();
        touch_screen();
    }
}
BENCHMARK(BM_MainMenuAfterClear);

// One page of the picker: PgDn erases the old page and draws the next one.
// Each iteration is one call over a 4000-line list with kPages PgDn keys;
// its time is the mean of the intervals between key reads.
void BM_ListpickPage(benchmark::State& state) {
    Setup& s = setup();
    char returned[256];
    for (auto _ : state) {
        g_feed = Feed{kPages, false, {}};
        listpick(318, 198, "Please pick a .bm", s.list.c_str(), returned, sizeof returned,
                 PICK_FORE, PICK_BACK, PICK_BORDER, PICK_HILITE);
        if (g_feed.reads.size() != kPages + 1) {
            state.SkipWithError("the picker did not read every key");
            break;
        }
        double total =
            std::chrono::duration<double>(g_feed.reads.back() - g_feed.reads.front()).count();
        state.SetIterationTime(total / kPages);
    }
}
BENCHMARK(BM_ListpickPage)->UseManualTime();

// The picker's start on the same list: box, two passes over the file and
// the first page, up to its first key read.
void BM_ListpickOpen(benchmark::State& state) {
    Setup& s = setup();
    char returned[256];
    for (auto _ : state) {
        g_feed = Feed{0, false, {}};
        auto start = Clock::now();
        listpick(318, 198, "Please pick a .bm", s.list.c_str(), returned, sizeof returned,
                 PICK_FORE, PICK_BACK, PICK_BORDER, PICK_HILITE);
        if (g_feed.reads.size() != 1) {
            state.SkipWithError("the picker did not read its key");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(g_feed.reads[0] - start).count());
    }
}
BENCHMARK(BM_ListpickOpen)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
