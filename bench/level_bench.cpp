// The map editor's work on a large level, in-process: 5,000 sectors of 10
// walls each (a grid of rooms whose sides are split so that the neighbours'
// walls pair up), padded with comment lines to just under 8 MiB. Reading it
// into the model beside a plain read of its bytes; a redraw of the map on the
// headless screen; an edit with its redraw; undo and redo of a sector's
// deletion (the heaviest step: every wall after it renumbered) beside a plain
// copy of the model; the checker. And the map editor's open of a level of
// 75 x 75 rooms and 2,000 objects: its files read, the model, the map, the
// first drawing.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "companions/level_files.hpp"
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

// A grid of columns x rows square rooms of side kSize. Each room: south side
// in 3 walls, east in 2, north in 3, west in 2, adjoined to its neighbours.
// Lean walls name only their vertices, adjoin and mirror.
std::string grid_level(int columns, int rows, bool lean = false) {
    std::string s = "LEV 2.1\nLEVELNAME BIG\nTEXTURES 1\n TEXTURE: A.BM\nNUMSECTORS " +
                    std::to_string(columns * rows) + "\n";
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int n = j * columns + i;
            const double x = i * kSize, z = j * kSize, t = kSize / 3, h = kSize / 2;
            s += "SECTOR " + std::to_string(n) + "\n NAME r" + std::to_string(n) +
                 "\n AMBIENT 20\n FLOOR TEXTURE 0 0.00 0.00 4\n FLOOR ALTITUDE 0.00\n"
                 " CEILING TEXTURE 0 0.00 0.00 4\n CEILING ALTITUDE -16.00\n SECOND ALTITUDE "
                 "0.00\n LAYER 0\n VERTICES "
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
                if (k <= 2 && j > 0) adjoin = n - columns, mirror = 7 - k;
                if (k >= 5 && k <= 7 && j + 1 < rows) adjoin = n + columns, mirror = 7 - k;
                if ((k == 3 || k == 4) && i + 1 < columns) adjoin = n + 1, mirror = 12 - k;
                if (k >= 8 && i > 0) adjoin = n - 1, mirror = 12 - k;
                s += "  WALL LEFT: " + std::to_string(k) +
                     " RIGHT: " + std::to_string((k + 1) % 10) +
                     (lean ? " ADJOIN: " : " MID: 0 0.00 0.00 0 ADJOIN: ") +
                     std::to_string(adjoin) + " MIRROR: " + std::to_string(mirror) +
                     (lean ? "\n" : " WALK: " + std::to_string(adjoin) + " FLAGS: 0 0 0\n");
            }
        }
    return s;
}

std::string big_level() {
    std::string s = grid_level(kColumns, kRows);
    // Comments up to just under the reader's cap.
    const std::string pad = "# a comment line of the kind that levels hold between their sectors\n";
    while (s.size() + pad.size() < static_cast<std::size_t>(level::kMaxLevelFileBytes) - 1024)
        s += pad;
    return s;
}

// The open's level: 75 x 75 rooms, and 2,000 objects spread over them (a
// few on the walls between rooms, some with logic) in the .O beside it, and
// an .INF of lifts and doors.
constexpr int kOpenSide = 75, kOpenObjects = 2000, kOpenItems = 300;

std::string open_objects() {
    std::string s =
        "O 1.1\nLEVELNAME BIG\nPODS 1\n POD: A.3DO\nSPRS 1\n SPR: A.WAX\n"
        "OBJECTS " +
        std::to_string(kOpenObjects) + "\n";
    const char* classes[4] = {"SPRITE", "3D", "FRAME", "SOUND"};
    for (int k = 0; k < kOpenObjects; ++k) {
        // Rooms in a scattered order; inside each, a point of a 7 x 7 lattice
        // (its edge points on the walls).
        const int room = static_cast<int>((k * 2801L) % (kOpenSide * kOpenSide));
        const int at = (k * 13) % 49;
        const double x = (room % kOpenSide) * kSize + (at % 7) * kSize / 6;
        const double z = (room / kOpenSide) * kSize + (at / 7) * kSize / 6;
        s += " CLASS: " + std::string(classes[k % 4]) + " DATA: 0 X: " + number(x) +
             " Y: " + number(k % 5 == 0 ? -8 : 0) + " Z: " + number(z) +
             " PCH: 0.00 YAW: " + number((k * 45) % 360) + " ROL: 0.00 DIFF: 1\n";
        if (k % 3 == 0) s += "  SEQ\n   LOGIC: TROOP\n  SEQEND\n";
    }
    return s;
}

// Scripts for some rooms: lifts with a door in a wall.
std::string open_inf() {
    std::string s = "INF 1.0\nLEVELNAME BIG\nITEMS " + std::to_string(2 * kOpenItems) + "\n";
    for (int k = 0; k < kOpenItems; ++k) {
        const std::string room = "r" + std::to_string((k * 5623L) % (kOpenSide * kOpenSide));
        s += "ITEM: SECTOR NAME: " + room +
             "\n SEQ\n  CLASS: ELEVATOR MOVE_FLOOR\n  STOP: 0.00 HOLD\n  STOP: -8.00 HOLD\n"
             " SEQEND\nITEM: LINE NAME: " +
             room + " NUM: 3\n SEQ\n  CLASS: TRIGGER STANDARD\n  CLIENT: " + room + "\n SEQEND\n";
    }
    return s;
}

struct OpenLevel {
    std::string lev, o, inf;
    std::size_t bytes = 0;
    OpenLevel() {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelk-bench-open";
        lev = base + ".LEV", o = base + ".O", inf = base + ".INF";
        const std::string texts[3] = {grid_level(kOpenSide, kOpenSide, true), open_objects(),
                                      open_inf()};
        for (int i = 0; i < 3; ++i) {
            std::ofstream(*names()[i], std::ios::binary) << texts[i];
            bytes += texts[i].size();
        }
    }
    ~OpenLevel() {
        for (const std::string* n : names()) std::remove(n->c_str());
    }
    std::array<const std::string*, 3> names() const { return {&lev, &o, &inf}; }
};

const OpenLevel& open_level() {
    static OpenLevel l;
    return l;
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

// levmap's open: the LEV, .O and .INF read from their files, the model, the
// editor and its map (the objects placed, the map fitted), the first drawing.
void BM_LevmapOpen(benchmark::State& state) {
    static Screen screen;
    const OpenLevel& l = open_level();
    for (auto _ : state) {
        auto files = std::make_unique<companions::LevelFiles>();
        if (!companions::read_level_files(l.lev, *files)) state.SkipWithError("not read");
        auto m = std::make_unique<level::Model>(companions::model_of(*files));
        if (!m->whole || m->lev.sectors.size() != kOpenSide * kOpenSide ||
            m->objects.objects.size() != kOpenObjects)
            state.SkipWithError("not read whole");
        auto e = std::make_unique<level::Editor>(*m);
        auto map = std::make_unique<levmap::Map>(m->lev, m->objects, m->lev.name);
        map->draw();
        benchmark::DoNotOptimize(bgi::framebuffer()[0]);
        // What the open made is let go outside the timing.
        state.PauseTiming();
        map.reset(), e.reset(), m.reset(), files.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(l.bytes);
}
BENCHMARK(BM_LevmapOpen)->Unit(benchmark::kMillisecond);

// The plain read of the open's three files, to judge it against.
void BM_LevmapOpenRead(benchmark::State& state) {
    const OpenLevel& l = open_level();
    for (auto _ : state) {
        for (const std::string* n : l.names()) benchmark::DoNotOptimize(read_file(*n));
    }
}
BENCHMARK(BM_LevmapOpenRead)->Unit(benchmark::kMillisecond);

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
