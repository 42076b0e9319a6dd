// bench_table --build DIR --source DIR [--runs N] [--only NAME] [--keep]:
// measures the built programs against common tools side by side, several
// runs each, and prints one table of medians, ratios, marks and peak memory.
// --only runs one measurement ("pullfile", "full extraction", "arcbuild",
// "TEXIN", "menus and list picker", "TEXLOOK"); --keep leaves the data.
//
// Everything it makes lies in one temporary directory below $TMPDIR (or
// /tmp), removed at the end, also after a failure or an interrupt.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fixtures.hpp"
#include "bench/measure.hpp"

namespace {

using namespace bench;

volatile std::sig_atomic_t g_interrupted = 0;
void on_signal(int) {
    g_interrupted = 1;
}
void check_interrupt() {
    if (g_interrupted) throw std::runtime_error("interrupted");
}

struct TempRoot {
    fs::path path;
    bool keep = false;
    TempRoot() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelk-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        path = pattern;
    }
    ~TempRoot() {
        if (keep) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct Options {
    fs::path build, source;
    int runs = 7;
    std::string only;   // one measurement by name, for profiling
    bool keep = false;  // leave the temporary directory for a look
};

// ---- The table -------------------------------------------------------------------

struct Row {
    std::string what, ours, theirs, figure, mark, verdict, peak;
};

std::string ms(double seconds) {
    char b[32];
    double v = seconds * 1000;
    std::snprintf(b, sizeof b, v < 1 ? "%.4f ms" : v < 100 ? "%.2f ms" : "%.0f ms", v);
    return b;
}
std::string number(double v, const char* format) {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
std::string mib(long kib) {
    return number(kib / 1024.0, "%.1f");
}

void print_table(const std::vector<Row>& rows, int runs) {
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf(
        "BRELK benchmarks: cores (nproc) %ld; medians of %d runs each (%d for pullfile and "
        "TEXLOOK), side by side\n\n",
        cores, runs, 2 * runs);
    const char* head[] = {
        "measure", "ours", "against", "figure", "mark", "", "peak MiB ours / against"};
    std::size_t w[7] = {};
    auto fit = [&](const Row& r) {
        const std::string* cells[] = {&r.what, &r.ours,    &r.theirs, &r.figure,
                                      &r.mark, &r.verdict, &r.peak};
        for (int i = 0; i < 7; ++i) w[i] = std::max(w[i], cells[i]->size());
    };
    Row h{head[0], head[1], head[2], head[3], head[4], head[5], head[6]};
    fit(h);
    for (const Row& r : rows) fit(r);
    auto print = [&](const Row& r) {
        std::printf("%-*s  %*s  %*s  %*s  %-*s  %-*s  %s\n", int(w[0]), r.what.c_str(), int(w[1]),
                    r.ours.c_str(), int(w[2]), r.theirs.c_str(), int(w[3]), r.figure.c_str(),
                    int(w[4]), r.mark.c_str(), int(w[5]), r.verdict.c_str(), r.peak.c_str());
    };
    print(h);
    std::size_t total = 12;
    for (std::size_t x : w) total += x;
    std::printf("%s\n", std::string(total, '-').c_str());
    for (const Row& r : rows) print(r);
    std::printf(
        "\nfull extraction: BRELK from start to exit, a first extraction (no tree left to "
        "delete);\n"
        "TEXLOOK: from start until its first key wait ends it (an empty key script);\n"
        "peak memory: the largest resident set of the process and the children it waited for.\n");
}

Row failed(const std::string& what, const std::exception& e) {
    return {what, "", "", "", "", std::string("FAILED: ") + e.what(), ""};
}

// ours / theirs against a largest allowed ratio.
Row ratio_row(const std::string& what, const Series& ours, const Series& theirs, double limit) {
    double r = ours.median() / theirs.median();
    return {what,
            ms(ours.median()),
            ms(theirs.median()),
            number(r, "%.2f"),
            "<= " + number(limit, "%.2f"),
            r <= limit ? "met" : "MISSED",
            mib(ours.peak_kib) + " / " + mib(theirs.peak_kib)};
}

// theirs / ours against a smallest required speed-up.
Row speedup_row(const std::string& what, const Series& ours, const Series& theirs, double limit) {
    double r = theirs.median() / ours.median();
    return {what,
            ms(ours.median()),
            ms(theirs.median()),
            number(r, "%.1fx"),
            ">= " + number(limit, "%.0fx"),
            r >= limit ? "met" : "MISSED",
            mib(ours.peak_kib) + " / " + mib(theirs.peak_kib)};
}

// An absolute time against a limit in milliseconds; no reference program.
Row time_row(const std::string& what, double seconds, double limit_ms, const std::string& peak) {
    return {what,
            ms(seconds),
            "",
            ms(seconds),
            "< " + number(limit_ms, "%g") + " ms",
            seconds * 1000 < limit_ms ? "met" : "MISSED",
            peak};
}

// ---- Common settings of every child --------------------------------------------

std::map<std::string, std::optional<std::string>> quiet_env() {
    return {{"BRELK_VIDEO", "headless"},         {"BRELK_AUDIO", "none"},
            {"BRELK_KEYS", std::nullopt},        {"BRELK_KEYS_FILE", std::nullopt},
            {"BRELK_SCREENSHOTS", std::nullopt}, {"BRELK_COMMAND_LOG", std::nullopt},
            {"BRELK_RECORD", std::nullopt}};
}

Side side(std::vector<std::string> argv, const fs::path& cwd) {
    Side s;
    s.spawn.argv = std::move(argv);
    s.spawn.cwd = cwd.string();
    s.spawn.env = quiet_env();
    return s;
}

void remove_path(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// The entry of dir whose name equals name without regard to case.
fs::path find_nocase(const fs::path& dir, const std::string& name) {
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& e : fs::directory_iterator(dir))
        if (upper(e.path().filename().string()) == upper(name)) return e.path();
    throw std::runtime_error(name + " is missing in " + dir.string());
}

bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), fa.gcount()) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

// ---- The measurements ----------------------------------------------------------

Row bench_pullfile(const Options& o, const fs::path& tmp) {
    const std::uint32_t size = 64u << 20;
    fs::path dir = tmp / "pull";
    fs::create_directories(dir / "ours");
    fs::create_directories(dir / "dd");
    fs::path archive = dir / "big.gob";
    std::uint32_t offset = write_gob(archive, {{"BIG.DAT", size, 64}}).at(0);

    Side ours =
        side({(o.build / "bin" / "pullfile").string(), archive.string(), "BIG.DAT"}, dir / "ours");
    ours.prepare = [&] { remove_path(dir / "ours" / "BIG.DAT"); };
    Side dd =
        side({"/usr/bin/dd", "if=" + archive.string(), "of=" + (dir / "dd" / "BIG.DAT").string(),
              "bs=32k", "iflag=skip_bytes,count_bytes", "skip=" + std::to_string(offset),
              "count=" + std::to_string(size)},
             dir);
    dd.prepare = [&] { remove_path(dir / "dd" / "BIG.DAT"); };
    Series a, b;
    side_by_side(2 * o.runs, ours, dd, a, b);
    if (!same_bytes(dir / "ours" / "BIG.DAT", dir / "dd" / "BIG.DAT"))
        throw std::runtime_error("pullfile and dd wrote different bytes");
    remove_path(dir);
    return ratio_row("pullfile, one 64 MiB entry / dd bs=32k", a, b, 1.10);
}

struct Install {
    fs::path root, brelk, gox, gom;
    std::vector<EntrySpec> entries;
};

Row bench_extraction(const Options& o, const fs::path& tmp, Install& in) {
    in.root = tmp / "install";
    in.brelk = in.root / "brelk";
    in.entries = many_entries(4000, 64, 8192);
    make_install(in.root, o.build / "bin", in.entries);

    Side ours = side({(in.brelk / "brelk").string()}, in.brelk);
    ours.spawn.env["BRELK_KEYS"] = "f x {Enter} {Esc} {Esc} {Esc}";
    // A first extraction: no tree of an earlier run is left to delete.
    ours.prepare = [&] {
        for (const auto& e : fs::directory_iterator(in.brelk / "gobdata"))
            if (e.is_directory()) remove_path(e.path());
    };
    fs::path copy = in.root / "copy";
    Side cp = side({"/usr/bin/cp", "-r", "", copy.string()}, in.root);
    cp.prepare = [&] {
        remove_path(copy);
        cp.spawn.argv[2] = find_nocase(in.brelk / "gobdata", "DARK.GOX").string();
    };
    Series a, b;
    side_by_side(o.runs, ours, cp, a, b);

    in.gox = find_nocase(in.brelk / "gobdata", "DARK.GOX");
    in.gom = find_nocase(in.brelk / "gobdata", "DARK.GOM");
    std::size_t files = 0;
    for (const auto& e : in.entries) {
        std::error_code ec;
        if (fs::file_size(in.gox / e.name, ec) != e.size || ec)
            throw std::runtime_error("the extraction lacks " + e.name);
        ++files;
    }
    if (files != 4000) throw std::runtime_error("the extraction is not whole");
    remove_path(copy);
    return ratio_row("full extraction [F] [X], 4000 entries / cp -r", a, b, 1.5);
}

Row bench_arcbuild(const Options& o, const Install& in) {
    fs::path log = in.root / "arcbuild.log";
    Side ours = side({(in.brelk / "arcbuild").string(), "gobdata\\" + in.gom.filename().string()},
                     in.brelk);
    ours.spawn.out = log.string();
    ours.prepare = [&] {
        for (const auto& e : fs::directory_iterator(in.brelk / "gobdata")) {
            std::string ext = e.path().extension().string();
            if (ext.size() == 4 && std::toupper(static_cast<unsigned char>(ext[3])) == 'B')
                remove_path(e.path());
        }
    };
    fs::path joined = in.root / "cat.out";
    std::vector<std::string> argv{"/usr/bin/cat"};
    for (const auto& e : in.entries) argv.push_back(e.name);
    Side cat = side(argv, in.gox);
    cat.spawn.out = joined.string();
    Series a, b;
    side_by_side(o.runs, ours, cat, a, b);
    return ratio_row("arcbuild of that tree / cat of its files", a, b, 1.2);
}

struct Textures {
    fs::path dir;
};

Textures make_textures(const fs::path& tmp) {
    Textures t{tmp / "tex"};
    fs::create_directories(t.dir);
    write_text(t.dir / "BRELK.INI",
               "[TEXOUT-RGB]\r\nR=1\r\nG=1\r\nB=1\r\n"
               "[TEXLOOK-BGI]\r\n.BGI=SVGA256\r\nMODE=4\r\n");
    std::vector<std::uint8_t> pal = make_palette(3);
    write_file(t.dir / "game.pal", pal);
    write_palette_bmp(t.dir / "remap.bmp", pal);
    write_bmp8(t.dir / "in.bmp", 256, 512, 5);
    write_bm(t.dir / "tex.bm", 256, 512, 6);
    return t;
}

Row bench_texin(const Options& o, const Textures& t) {
    Side ours = side({(o.build / "bin" / "texin").string(), "in.bmp", "game.pal", "out.bm"}, t.dir);
    ours.prepare = [&] { remove_path(t.dir / "out.bm"); };
    Side im = side(
        {"/usr/bin/convert", "in.bmp", "+dither", "-remap", "remap.bmp", "BMP3:conv.bmp"}, t.dir);
    im.prepare = [&] { remove_path(t.dir / "conv.bmp"); };
    Series a, b;
    side_by_side(o.runs, ours, im, a, b);
    std::error_code ec;
    if (fs::file_size(t.dir / "out.bm", ec) != 32 + 256 * 512 || ec)
        throw std::runtime_error("TEXIN wrote no whole BM");
    return speedup_row("TEXIN 256 x 512 BMP / convert -remap (speed-up)", a, b, 5);
}

Row bench_texlook(const Options& o, const Textures& t) {
    Side look = side({(o.build / "bin" / "texlook").string(), "tex.bm", "game.pal"}, t.dir);
    // An empty key script ends TEXLOOK (exit code 99) at its first key wait,
    // once the frame is drawn and presented.
    look.spawn.env["BRELK_KEYS"] = "";
    look.expect = 99;
    Series s = repeat(2 * o.runs, look);
    return time_row("TEXLOOK 256 x 512 BM, start to first key wait", s.median(), 50,
                    mib(s.peak_kib));
}

// A benchmark's time in seconds from bench_screen's JSON output: the median
// of its repetitions, or its one result when it ran once.
double json_median(const std::string& json, const std::string& name) {
    double single = -1;
    for (std::size_t at = 0;;) {
        at = json.find("\"name\": \"" + name, at);
        if (at == std::string::npos) break;
        std::size_t end = json.find('"', at + 9);
        std::string full = json.substr(at + 9, end - at - 9);
        at = end;
        std::size_t rt = json.find("\"real_time\": ", at);
        std::size_t unit = json.find("\"time_unit\": \"", at);
        if (rt == std::string::npos || unit == std::string::npos) break;
        double v = std::strtod(json.c_str() + rt + 13, nullptr);
        std::string u = json.substr(unit + 14, 2);
        v *= u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1;
        auto ends = [&](const char* tail) {
            std::size_t n = std::strlen(tail);
            return full.size() >= n && full.compare(full.size() - n, n, tail) == 0;
        };
        if (ends("_median")) return v;
        if (single < 0 && (full == name || full == name + "/manual_time")) single = v;
    }
    if (single < 0) throw std::runtime_error("no result for " + name);
    return single;
}

std::vector<Row> bench_screen(const Options& o, const fs::path& tmp) {
    fs::path out = tmp / "screen.json";
    Side s = side({(o.build / "bench" / "bench_screen").string(), "--benchmark_format=json",
                   "--benchmark_repetitions=" + std::to_string(o.runs),
                   "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.05"},
                  tmp);
    s.spawn.out = out.string();
    Outcome r = run(s.spawn);
    if (r.status != 0)
        throw std::runtime_error("bench_screen ended with " + std::to_string(r.status));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    std::string peak = mib(r.peak_kib) + " (in-process)";
    return {
        time_row("main-menu redraw, write_top_menu", json_median(json, "BM_MainMenuRedraw"), 0.5,
                 peak),
        time_row("main menu after a sub-menu, cleardevice + redraw",
                 json_median(json, "BM_MainMenuAfterClear"), 0.5, peak),
        time_row("list picker page, PgDn in a 4000-line list", json_median(json, "BM_ListpickPage"),
                 0.5, peak),
        {"list picker start, 4000-line list to first page",
         ms(json_median(json, "BM_ListpickOpen")), "", ms(json_median(json, "BM_ListpickOpen")),
         "(no mark)", "", peak},
    };
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--build")
            o.build = fs::absolute(value());
        else if (a == "--source")
            o.source = fs::absolute(value());
        else if (a == "--runs")
            o.runs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--only")
            o.only = value();
        else if (a == "--keep")
            o.keep = true;
        else
            throw std::runtime_error(
                "unknown argument " + a +
                " (--build DIR --source DIR [--runs N] [--only NAME] [--keep])");
    }
    if (o.build.empty()) throw std::runtime_error("--build DIR is needed");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        o = parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_table: %s\n", e.what());
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::vector<Row> rows;
    try {
        TempRoot tmp;
        tmp.keep = o.keep;
        if (o.keep) std::fprintf(stderr, "keeping %s\n", tmp.path.c_str());
        auto step = [&](const char* what, auto&& measure) {
            // arcbuild works on the tree that the full extraction made.
            bool wanted = o.only.empty() || o.only == what ||
                          (o.only == "arcbuild" && std::string(what) == "full extraction");
            if (!wanted) return;
            std::fprintf(stderr, "measuring %s...\n", what);
            try {
                measure();
            } catch (const std::exception& e) {
                check_interrupt();
                rows.push_back(failed(what, e));
            }
            check_interrupt();
        };
        step("pullfile", [&] { rows.push_back(bench_pullfile(o, tmp.path)); });
        Install in;
        bool extracted = false;
        step("full extraction", [&] {
            rows.push_back(bench_extraction(o, tmp.path, in));
            extracted = true;
        });
        step("arcbuild", [&] {
            if (!extracted) throw std::runtime_error("no extracted tree to build from");
            rows.push_back(bench_arcbuild(o, in));
        });
        if (!o.keep) remove_path(in.root);
        Textures t = make_textures(tmp.path);
        step("TEXIN", [&] { rows.push_back(bench_texin(o, t)); });
        step("menus and list picker", [&] {
            for (Row& r : bench_screen(o, tmp.path)) rows.push_back(r);
        });
        step("TEXLOOK", [&] { rows.push_back(bench_texlook(o, t)); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_table: %s\n", e.what());
        return 1;
    }
    print_table(rows, o.runs);
    bool all = true;
    for (const Row& r : rows)
        all = all && r.verdict != "MISSED" && r.verdict.rfind("FAILED", 0) != 0;
    return all ? 0 : 2;
}
