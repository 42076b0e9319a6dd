// The decoders in-process, each on the worst file for it that could be made,
// at 64 KiB, 256 KiB, 1 MiB and 4 MiB: the table checks that the time grows
// no faster than the file. Files are made before the timing; each run decodes
// one from its bytes (the archive from a file, as the tools read it). And
// levmap's redraw of a sector of 400,000 walls on the headless screen.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "companions/levmap/map.hpp"
#include "dark/dark.hpp"
#include "level/level.hpp"
#include "picture/picture.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/folded_table.hpp"
#include "platform/dos/names.hpp"
#include "sound/voc.hpp"
#include "sprite/sprite.hpp"
#include "texture/bm.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2, 0);
    b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void append(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

// ---- The worst files ---------------------------------------------------------------

// A coded cell of w x h whose columns all start at `code`, at offset `at`.
Bytes shared_cell(int w, int h, const Bytes& code) {
    Bytes c(24 + 4 * static_cast<std::size_t>(w), 0);
    put32(c, 0, w), put32(c, 4, h), put32(c, 8, 1);
    for (int x = 0; x < w; ++x) put32(c, 24 + 4 * x, 24 + 4 * w);
    c.insert(c.end(), code.begin(), code.end());
    return c;
}

// The longest code a column of h pixels may have: h empty groups and h
// literal pixels one a group.
Bytes longest_column(int h) {
    Bytes code(h, 0);
    for (int i = 0; i < h; ++i) code.push_back(1), code.push_back(7);
    return code;
}

// FME: the cell of the pixel cap (2048 x 2048), every column reading the
// longest code, padded to the size.
Bytes fme_longest_columns(std::size_t size) {
    Bytes f(32, 0);
    put32(f, 12, 32);
    const Bytes cell = shared_cell(2048, 2048, longest_column(2048));
    f.insert(f.end(), cell.begin(), cell.end());
    f.resize(std::max(size, f.size()), 0);
    return f;
}

// FME: the file: as many columns as a quarter of the file holds
// (up to the pixel cap), every one starting at one run of zero bytes
// (groups of no pixel) filling the rest, then a transparent run.
Bytes fme_empty_groups(std::size_t size) {
    const int w = static_cast<int>(size / 16);
    const int h = static_cast<int>(std::clamp<long>(sprite::kMaxCellPixels / w, 1, 1000));
    Bytes f(32, 0);
    put32(f, 12, 32);
    Bytes cell = shared_cell(w, h, {});
    cell.resize(size - 32 - 8, 0);
    for (int i = 0; i < 8; ++i) cell.push_back(255);
    f.insert(f.end(), cell.begin(), cell.end());
    return f;
}

// WAX: as many cells of the cell cap as fit, up to the sprite's cap (16),
// each its own, with the longest columns; one frame each in one sequence.
Bytes wax_largest_cells(std::size_t size) {
    Bytes f(160, 0);
    put32(f, 0, 0x00100100);
    const Bytes cell = shared_cell(2048, 2048, longest_column(2048));
    const std::size_t room = size - 160 - 156 - 144;
    const int cells = static_cast<int>(std::min<std::size_t>(16, room / (cell.size() + 32)));
    std::vector<std::size_t> frames;
    for (int i = 0; i < cells; ++i) {
        const std::size_t at = f.size();
        f.insert(f.end(), cell.begin(), cell.end());
        frames.push_back(f.size());
        Bytes frame(32, 0);
        put32(frame, 12, static_cast<std::uint32_t>(at));
        f.insert(f.end(), frame.begin(), frame.end());
    }
    const std::size_t seq = f.size();
    f.resize(seq + 144, 0);
    for (int i = 0; i < cells; ++i)
        put32(f, seq + 16 + 4 * i, static_cast<std::uint32_t>(frames[i]));
    const std::size_t action = f.size();
    f.resize(action + 156, 0);
    put32(f, action + 8, 10);
    put32(f, action + 28, static_cast<std::uint32_t>(seq));
    put32(f, 32, static_cast<std::uint32_t>(action));
    f.resize(std::max(size, f.size()), 0);
    return f;
}

// BM, compressed, as TEXLOOK reads it (the first 80000 data bytes): 1024
// columns, every other one running over all the data in runs of no pixel
// (a repeat of 0, a literal of 0), the ones between empty.
Bytes bm_empty_runs(std::size_t size) {
    constexpr int kColumns = 1024;
    constexpr std::size_t kRead = 80000;
    const std::size_t table = kRead - 4 * kColumns;
    Bytes f(32, 0);
    f[0] = 'B', f[1] = 'M', f[2] = ' ', f[3] = 0x1e;
    put16(f, 4, kColumns), put16(f, 6, 200), put16(f, 14, 1);
    put32(f, 16, static_cast<std::uint32_t>(table));
    for (std::size_t i = 0; i + 3 <= table; i += 3)
        f.push_back(0x80), f.push_back(0), f.push_back(0);
    f.resize(32 + table, 0x80);
    for (int c = 0; c < kColumns; ++c)
        put32(f, 32 + table + 4 * c, c % 2 ? static_cast<std::uint32_t>(table) : 0);
    f.resize(std::max(size, f.size()), 0);
    return f;
}

// BMP: 8-bit runs of 255 pixels filling rows of 8192, as many rows as fit
// up to 8192 (the 64 Mi pixel cap), then the end of the picture.
Bytes bmp_runs(std::size_t size) {
    constexpr int kWidth = 8192;
    const std::size_t per_row = 2 * (kWidth / 255 + 1) + 2;
    const int rows = static_cast<int>(std::min<std::size_t>(kWidth, (size - 1078 - 2) / per_row));
    Bytes f = {'B', 'M'};
    f.resize(54, 0);
    put32(f, 10, 54 + 1024), put32(f, 14, 40), put32(f, 18, kWidth), put32(f, 22, rows);
    put16(f, 26, 1), put16(f, 28, 8), put32(f, 30, 1), put32(f, 46, 256);
    for (int i = 0; i < 256; ++i)
        f.push_back(i), f.push_back(255 - i), f.push_back(i / 2), f.push_back(0);
    for (int y = 0; y < rows; ++y) {
        for (int left = kWidth; left > 0; left -= 255)
            f.push_back(static_cast<std::uint8_t>(std::min(left, 255))), f.push_back(y);
        f.push_back(0), f.push_back(0);
    }
    f.push_back(0), f.push_back(1);
    put32(f, 2, static_cast<std::uint32_t>(f.size()));
    f.resize(std::max(size, f.size()), 0);
    return f;
}

std::uint32_t crc(const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(libdeflate_crc32(0, p, n));
}
void chunk(Bytes& png, const char* type, const Bytes& body) {
    const std::size_t at = png.size();
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    const std::uint32_t c = crc(&png[at + 4], 4 + body.size());
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
}

// PNG: RGBA 4096 wide, every row Paeth-filtered zeros, as many rows as the
// compressed data of about the size gives (up to the 64 Mi pixel cap); the
// rest of the size in a text chunk before the data.
Bytes png_bomb(std::size_t size) {
    constexpr std::uint32_t kWidth = 4096;
    const std::size_t stride = 4 * kWidth + 1;
    // Deflate makes about 1000 bytes of these from one.
    const std::uint32_t rows =
        static_cast<std::uint32_t>(std::min<std::size_t>(16384, size * 1000 / stride));
    Bytes raw(stride * rows, 0);
    for (std::uint32_t y = 0; y < rows; ++y) raw[y * stride] = 4;
    libdeflate_compressor* z = libdeflate_alloc_compressor(9);
    Bytes packed(libdeflate_zlib_compress_bound(z, raw.size()));
    packed.resize(
        libdeflate_zlib_compress(z, raw.data(), raw.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(z);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr(13, 0);
    for (int i = 0; i < 4; ++i) ihdr[i] = static_cast<std::uint8_t>(kWidth >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) ihdr[4 + i] = static_cast<std::uint8_t>(rows >> (24 - 8 * i));
    ihdr[8] = 8, ihdr[9] = 6;
    chunk(png, "IHDR", ihdr);
    const std::size_t used = png.size() + 12 + packed.size() + 12 + 12;
    if (size > used + 12) {
        Bytes text(size - used - 12, 'x');
        text[0] = 'C', text[1] = 0;
        chunk(png, "tEXt", text);
    }
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

// VOC: silence blocks of 65536 samples each, as many as fit: the sound
// reaches its cap and is refused.
Bytes voc_silence(std::size_t size) {
    Bytes v;
    append(v, "Creative Voice File\x1a");
    for (int b : {26, 0, 0x0a, 0x01, 0x29, 0x11}) v.push_back(static_cast<std::uint8_t>(b));
    while (v.size() + 7 + 1 <= size)
        for (int b : {3, 3, 0, 0, 0xff, 0xff, 156}) v.push_back(static_cast<std::uint8_t>(b));
    v.push_back(0);
    return v;
}

// LEV: one sector of two vertices and walls between them to the size.
Bytes lev_walls(std::size_t size) {
    Bytes l;
    append(l, "LEV 2.1\nLEVELNAME WORST\nSECTOR 0\n X: 0 Z: 0\n X: 8 Z: 8\n");
    const std::string wall = " WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: 0 MIRROR: 0\n";
    while (l.size() + wall.size() <= size) append(l, wall);
    return l;
}

// O: objects each with a line of logic, to the size.
Bytes o_objects(std::size_t size) {
    Bytes o;
    append(o, "O 1.1\nSPRS 1\n SPR: A.WAX\n");
    const std::string object =
        " CLASS: SPRITE DATA: 0 X: 1 Y: 2 Z: 3 YAW: 4 DIFF: 1\n"
        "  SEQ\n   LOGIC: GUARD\n  SEQEND\n";
    while (o.size() + object.size() <= size) append(o, object);
    return o;
}

// GOB: as many entries as fit, with distinct names chosen to land in the
// first slots of a name table hashed as it was without a key.
Bytes gob_crowded(std::size_t size) {
    const std::size_t n = (size - 12) / 21;
    std::size_t slots = 64;
    while (slots < n * 2) slots *= 2;
    const std::size_t crowd = std::max<std::size_t>(slots / 512, 1);
    Bytes g = {'G', 'O', 'B', 0x0a};
    put32(g, 4, 8);
    put32(g, 8, static_cast<std::uint32_t>(n));
    char name[13];
    std::uint64_t tried = 0;
    for (std::size_t made = 0; made < n; ++tried) {
        std::snprintf(name, sizeof name, "%08llX.DAT", static_cast<unsigned long long>(tried));
        std::uint64_t h = 14695981039346656037ull;
        for (const char* p = name; *p; ++p)
            h = (h ^ static_cast<unsigned char>(dos::fold(*p))) * 1099511628211ull;
        if (((h ^ (h >> 29)) & (slots - 1)) >= crowd) continue;
        Bytes entry(21, 0);
        std::memcpy(&entry[8], name, std::strlen(name));
        g.insert(g.end(), entry.begin(), entry.end());
        ++made;
    }
    g.resize(std::max(size, g.size()), 0);
    return g;
}

// ---- The decodings ---------------------------------------------------------------

std::map<std::string, Bytes>& files() {
    static std::map<std::string, Bytes> made;
    return made;
}

template <class Make>
const Bytes& file(const std::string& name, std::size_t size, Make make) {
    auto& f = files()[name + std::to_string(size)];
    if (f.empty()) f = make(size);
    return f;
}

void set_bytes(benchmark::State& state, const Bytes& f) {
    state.counters["bytes"] = static_cast<double>(f.size());
}

void BM_FmeLongestColumns(benchmark::State& state) {
    const Bytes& f = file("fme", state.range(0), fme_longest_columns);
    for (auto _ : state) {
        sprite::Fme out;
        benchmark::DoNotOptimize(sprite::read_fme(f, out));
    }
    set_bytes(state, f);
}

void BM_FmeEmptyGroups(benchmark::State& state) {
    const Bytes& f = file("fme0", state.range(0), fme_empty_groups);
    for (auto _ : state) {
        sprite::Fme out;
        benchmark::DoNotOptimize(sprite::read_fme(f, out));
    }
    set_bytes(state, f);
}

void BM_WaxLargestCells(benchmark::State& state) {
    const Bytes& f = file("wax", state.range(0), wax_largest_cells);
    for (auto _ : state) {
        sprite::Wax out;
        benchmark::DoNotOptimize(sprite::read_wax(f, out));
    }
    set_bytes(state, f);
}

void BM_BmEmptyRuns(benchmark::State& state) {
    const Bytes& f = file("bm", state.range(0), bm_empty_runs);
    for (auto _ : state) {
        // TEXLOOK: the header, then 80000 data bytes zero-filled past the end.
        std::array<std::uint8_t, texture::BM_HEADER_SIZE> raw;
        std::copy_n(f.begin(), raw.size(), raw.begin());
        const texture::BM_HEADER header = texture::parse_bm_header(raw);
        std::vector<std::uint8_t> data(80000, 0);
        std::copy_n(f.begin() + 32, std::min<std::size_t>(80000, f.size() - 32), data.begin());
        const texture::CompressedBm bm(data, header);
        long pixels = 0;
        for (int c = 0; c < std::min(bm.columns(), 1024); ++c)
            bm.decode_column(c, [&](int, std::uint8_t) { ++pixels; });
        benchmark::DoNotOptimize(pixels);
    }
    set_bytes(state, f);
}

void BM_BmpRuns(benchmark::State& state) {
    const Bytes& f = file("bmp", state.range(0), bmp_runs);
    for (auto _ : state) {
        picture::Picture out;
        benchmark::DoNotOptimize(picture::decode(f, out));
    }
    set_bytes(state, f);
}

void BM_PngBomb(benchmark::State& state) {
    const Bytes& f = file("png", state.range(0), png_bomb);
    for (auto _ : state) {
        picture::Picture out;
        benchmark::DoNotOptimize(picture::decode(f, out));
    }
    set_bytes(state, f);
}

void BM_VocSilence(benchmark::State& state) {
    const Bytes& f = file("voc", state.range(0), voc_silence);
    for (auto _ : state) {
        voc::Sound out;
        benchmark::DoNotOptimize(voc::decode(f, out));
    }
    set_bytes(state, f);
}

void BM_LevWalls(benchmark::State& state) {
    const Bytes& f = file("lev", state.range(0), lev_walls);
    for (auto _ : state) benchmark::DoNotOptimize(level::read_lev(f).sectors.size());
    set_bytes(state, f);
}

void BM_ObjectsLogic(benchmark::State& state) {
    const Bytes& f = file("o", state.range(0), o_objects);
    for (auto _ : state) benchmark::DoNotOptimize(level::read_objects(f).objects.size());
    set_bytes(state, f);
}

// The archive from a file: its directory, then the table of names that
// arclist keeps to tell names equal without regard to case.
void BM_GobCrowdedNames(benchmark::State& state) {
    const Bytes& f = file("gob", state.range(0), gob_crowded);
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelk-decode-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0 || ::write(fd, f.data(), f.size()) != static_cast<ssize_t>(f.size())) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    ::close(fd);
    for (auto _ : state) {
        const int h = dos::open(path, dos::RDONLY | dos::BINARY);
        dark::Directory dir;
        dark::read_directory(h, dir);
        dos::close(h);
        auto name_of = [&dir](std::uint32_t i) {
            const auto& n = dir.entries[i].NAME;
            return std::string_view(n.data(), ::strnlen(n.data(), n.size()));
        };
        dos::FoldedTable seen(dir.entries.size());
        for (std::uint32_t i = 0; i < dir.entries.size(); ++i)
            benchmark::DoNotOptimize(seen.add(name_of(i), i, name_of));
    }
    ::unlink(path.c_str());
    set_bytes(state, f);
}

constexpr long kSizes[] = {64L << 10, 256L << 10, 1L << 20, 4L << 20};

void sizes(benchmark::internal::Benchmark* b) {
    for (long s : kSizes) b->Arg(s);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FmeLongestColumns)->Apply(sizes);
BENCHMARK(BM_FmeEmptyGroups)->Apply(sizes);
BENCHMARK(BM_WaxLargestCells)->Apply(sizes);
BENCHMARK(BM_BmEmptyRuns)->Apply(sizes);
BENCHMARK(BM_BmpRuns)->Apply(sizes);
BENCHMARK(BM_PngBomb)->Apply(sizes);
BENCHMARK(BM_VocSilence)->Apply(sizes);
BENCHMARK(BM_LevWalls)->Apply(sizes);
BENCHMARK(BM_ObjectsLogic)->Apply(sizes);
BENCHMARK(BM_GobCrowdedNames)->Apply(sizes);

// ---- levmap --------------------------------------------------------------------------

// One sector of 400,000 walls: round a circle (the shape of a large room,
// each wall shorter than a pixel) or a comb of 200,000 teeth, each from the
// bottom of the map to its top (every wall crosses every line, and its
// line is drawn over the whole height).
level::Lev sector_level(bool comb) {
    level::Lev lev;
    lev.name = "WALLS";
    level::Sector s;
    constexpr int kWalls = 400000;
    for (int i = 0; i < kWalls; ++i) {
        if (comb) {
            s.vertices.push_back(
                {1000.0 * (i / 2) / (kWalls / 2) + (i % 2 ? 0.0025 : 0), i % 2 ? 700.0 : 0.0});
        } else {
            const double a = 2 * M_PI * i / kWalls;
            s.vertices.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
        }
        level::Wall w;
        w.left = i;
        w.right = (i + 1) % kWalls;
        s.walls.push_back(w);
    }
    lev.sectors.push_back(std::move(s));
    return lev;
}

void BM_LevmapRedraw(benchmark::State& state) {
    setenv("BRELK_VIDEO", "headless", 1);
    for (const char* v : {"BRELK_KEYS", "BRELK_KEYS_FILE", "BRELK_SCREENSHOTS"}) unsetenv(v);
    int driver = bgi::installuserdriver("SVGA256");
    int mode = 2;
    bgi::initgraph(&driver, &mode, "");
    if (bgi::graphresult() != bgi::grOk) {
        state.SkipWithError("no graphics");
        return;
    }
    {
        const levmap::Map map(sector_level(state.range(0) == 1), level::Objects{}, "WALLS");
        for (auto _ : state) {
            map.draw();
            benchmark::DoNotOptimize(bgi::framebuffer()[0]);
            benchmark::ClobberMemory();
        }
    }
    bgi::closegraph();
}
BENCHMARK(BM_LevmapRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
