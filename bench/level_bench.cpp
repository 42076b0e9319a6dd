// The map editor's work on a large level, in-process: 5,000 sectors of 10
// walls each (a grid of rooms whose sides are split so that the neighbours'
// walls pair up), padded with comment lines to just under 8 MiB. Reading it
// into the model beside a plain read of its bytes; a redraw of the map on the
// headless screen; an edit with its redraw; undo and redo of a sector's
// deletion (the heaviest step: every wall after it renumbered) beside a plain
// copy of the model; the checker.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "companions/levmap/map.hpp"
#include "level/check.hpp"
#include "level/edit.hpp"
#include "level/model.hpp"
#include "platform/bgi/bgi.hpp"

namespace {

constexpr int kColumns = 100, kRows = 50;  // 5,000 rooms
constexpr double kSize = 48;

std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Each room: south side in 3 walls, east in 2, north in 3, west in 2.
std::string big_level() {
    std::string s = "LEV 2.1\nLEVELNAME BIG\nTEXTURES 1\n TEXTURE: A.BM\nNUMSECTORS " +
                    std::to_string(kColumns * kRows) + "\n";
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const int n = j * kColumns + i;
            const double x = i * kSize, z = j * kSize, t = kSize / 3, h = kSize / 2;
            s += "SECTOR " + std::to_string(n) + "\n NAME r" + std::to_string(n) +
                 "\n AMBIENT 20\n FLOOR TEXTURE 0 0.00 0.00 4\n FLOOR ALTITUDE 0.00\n"
                 " CEILING TEXTURE 0 0.00 0.00 4\n CEILING ALTITUDE -16.00\n LAYER 0\n VERTICES "
                 "10\n";
            const double vx[10] = {x,         x + t,     x + 2 * t, x + kSize, x + kSize,
                                   x + kSize, x + 2 * t, x + t,     x,         x};
            const double vz[10] = {z,         z,         z,         z,         z + h,
                                   z + kSize, z + kSize, z + kSize, z + kSize, z + h};
            for (int k = 0; k < 10; ++k)
                s += "  X: " + number(vx[k]) + " Z: " + number(vz[k]) + "\n";
            s += " WALLS 10\n";
            for (int k = 0; k < 10; ++k) {
                int adjoin = -1, mirror = -1;
                if (k <= 2 && j > 0) adjoin = n - kColumns, mirror = 7 - k;
                if (k >= 5 && k <= 7 && j + 1 < kRows) adjoin = n + kColumns, mirror = 7 - k;
                if ((k == 3 || k == 4) && i + 1 < kColumns) adjoin = n + 1, mirror = 12 - k;
                if (k >= 8 && i > 0) adjoin = n - 1, mirror = 12 - k;
                s += "  WALL LEFT: " + std::to_string(k) +
                     " RIGHT: " + std::to_string((k + 1) % 10) +
                     " MID: 0 0.00 0.00 0 ADJOIN: " + std::to_string(adjoin) +
                     " MIRROR: " + std::to_string(mirror) + " WALK: " + std::to_string(adjoin) +
                     " FLAGS: 0 0 0\n";
            }
        }
    // Comments up to just under the reader's cap.
    const std::string pad = "# a comment line of the kind that levels hold between their sectors\n";
    while (s.size() + pad.size() < static_cast<std::size_t>(level::kMaxLevelFileBytes) - 1024)
        s += pad;
    return s;
}

struct Level {
    std::string path, text;
    Level() {
        text = big_level();
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelk-bench-level.lev";
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Level() { std::remove(path.c_str()); }
    level::Model model() const {
        return level::read_model(
            level::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), nullptr,
            nullptr);
    }
};

const Level& level_file() {
    static Level l;
    return l;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Screen {
    Screen() {
        setenv("BRELK_VIDEO", "headless", 1);
        for (const char* v : {"BRELK_KEYS", "BRELK_KEYS_FILE", "BRELK_SCREENSHOTS"}) unsetenv(v);
        int driver = bgi::installuserdriver("SVGA256");
        int mode = 2;
        bgi::initgraph(&driver, &mode, "");
    }
    ~Screen() { bgi::closegraph(); }
};

void BM_LevelFileRead(benchmark::State& state) {
    const Level& l = level_file();
    for (auto _ : state) benchmark::DoNotOptimize(read_file(l.path));
}
BENCHMARK(BM_LevelFileRead)->Unit(benchmark::kMillisecond);

void BM_LevelOpen(benchmark::State& state) {
    const Level& l = level_file();
    for (auto _ : state) {
        const std::string bytes = read_file(l.path);
        level::Model m = level::read_model(
            level::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            nullptr, nullptr);
        if (!m.whole || m.lev.sectors.size() != kColumns * kRows)
            state.SkipWithError("not read whole");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_LevelOpen)->Unit(benchmark::kMillisecond);

void BM_LevelRedraw(benchmark::State& state) {
    static Screen screen;
    level::Model m = level_file().model();
    levmap::Map map(m.lev, m.objects, "BIG");
    for (auto _ : state) map.draw();
}
BENCHMARK(BM_LevelRedraw)->Unit(benchmark::kMillisecond);

void BM_LevelEditAndRedraw(benchmark::State& state) {
    static Screen screen;
    level::Model m = level_file().model();
    level::Editor e(m);
    levmap::Map map(m.lev, m.objects, "BIG");
    double d = 1;
    for (auto _ : state) {
        // A vertex in the middle of the grid, with the three it is linked to.
        if (!e.move_vertices({{kRows / 2 * kColumns + kColumns / 2, 0}}, d, 0))
            state.SkipWithError("refused");
        d = -d;
        map.refresh();
        map.draw();
    }
}
BENCHMARK(BM_LevelEditAndRedraw)->Unit(benchmark::kMillisecond);

void BM_LevelCopy(benchmark::State& state) {
    const level::Model m = level_file().model();
    for (auto _ : state) {
        level::Model copy = m;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_LevelCopy)->Unit(benchmark::kMillisecond);

void BM_LevelUndoRedo(benchmark::State& state) {
    level::Model m = level_file().model();
    level::Editor e(m);
    // The first sector: every ADJOIN and WALK of the level after it shifts.
    if (!e.delete_sector(0)) state.SkipWithError("refused");
    for (auto _ : state) {
        e.undo();
        e.redo();
    }
    state.counters["per_step"] = 0.5;
}
BENCHMARK(BM_LevelUndoRedo)->Unit(benchmark::kMillisecond);

void BM_LevelCheck(benchmark::State& state) {
    const Level& l = level_file();
    for (auto _ : state) {
        const std::string bytes = read_file(l.path);
        const level::Model m = level::read_model(
            level::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            nullptr, nullptr);
        benchmark::DoNotOptimize(level::check_level(m, {}));
    }
}
BENCHMARK(BM_LevelCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
