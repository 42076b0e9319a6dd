// bench_table --build DIR --source DIR [--runs N] [--quick] [--only NAME]
//             [--sizes N,N,...] [--keep]:
// measures the built programs against the limit (what the machine does for
// the same job at its fastest: /bin/true, cp, a C extractor, tar) and
// against peers (Pillow, ImageMagick), runs of all sides in alternating
// rounds; each figure is the median of the ratios of runs of one round.
// --only runs one group: start, textures, pictures, pullfile, extraction (with the
// archive rows at 64000 entries), screen (with the window on an X server of
// its own), decoders (with levmap's redraw), media (sounds, music and 3D
// objects), level (the map editor and levcheck on a large level). --sizes sets
// the entry counts of
// the full extraction (1000,8000,64000). --quick: 3 rounds,
// extraction up to 8000 entries, a 64 MiB entry for pullfile. --keep
// leaves the data.
//
// Everything it makes lies in one temporary directory below $TMPDIR (or
// /tmp), removed at the end, also after a failure or an interrupt. Outputs
// of a run are removed, and the disk synced, before the next run, outside
// the timing, on both sides alike.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/dos/names.hpp"

namespace {

using namespace bench;

// Times groups of programs and gathers the results as rows of one text table. main parses the
// options, makes the temporary directory and gives each bench function to a step that skips
// unselected groups and turns an exception into a FAILED row. A bench function typically writes
// its inputs, describes the competitors as Sides, passes pointers to them to rounds and reads the
// returned series by position, so the list and the indices must change together. The in-process
// groups start a benchmark program and read its JSON instead. The verdict texts in the rows decide
// the exit code.
volatile std::sig_atomic_t g_interrupted = 0;
// The handler does nothing but store to a volatile sig_atomic_t, which is allowed at any point of
// the program. Printing, throwing or deleting files is not, so that work waits for
// check_interrupt.
void on_signal(int) {
    g_interrupted = 1;
}
// Turns the flag into an exception in ordinary code. The stack then unwinds through main's try
// block, and TempRoot's destructor gets to remove the data, which the default action of SIGINT or
// SIGTERM would skip.
void check_interrupt() {
    if (g_interrupted) throw std::runtime_error("interrupted");
}

// Owns the directory that the bench functions work below. It is created in the constructor and
// deleted in the destructor unless keep was set in between, so an object must outlive the children
// that use its path.
struct TempRoot {
    fs::path path;
    bool keep = false;
    TempRoot() {
        // A TMPDIR that is set but empty counts as unset. Otherwise the pattern would start at the
        // root directory.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brelk-bench-XXXXXX";
        // mkdtemp writes the chosen letters over the six X characters in place. It therefore needs
        // the writable buffer, and pattern holds the real directory name afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        path = pattern;
    }
    ~TempRoot() {
        if (keep) return;
        // The error_code overload keeps remove_all from reporting a failure by an exception. A
        // destructor is noexcept and this one may run while another exception unwinds, so a throw
        // here would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The settings of one invocation, with the defaults of a full run. parse makes both paths
// absolute, since children are started in working directories of their own and a relative program
// path would not be found from there.
struct Options {
    fs::path build, source;
    int runs = 7;
    std::string only;  // one group by name
    std::vector<int> sizes = {1000, 8000, 64000};
    // The size in bytes of pullfile's single entry: 1 GiB here, 64 MiB after --quick. Being 32
    // bits wide, it must stay below 4 GiB.
    std::uint32_t big_entry = 1u << 30;
    bool keep = false;  // leave the temporary directory for a look
};

// ---- The table -------------------------------------------------------------------

struct Row {
    // The cells are finished text, in the order print_table shows them. main reads verdict and
    // peak_verdict back: "MISSED" in either, or a verdict starting with "FAILED", makes the exit
    // code 2, while an empty one is a row without a mark. Rewording these strings changes the exit
    // code.
    std::string what, ours, theirs, figure, mark, verdict, peak, peak_verdict;
};

std::string ms(double seconds) {
    char b[32];
    double v = seconds * 1000;
    std::snprintf(b, sizeof b, v < 1 ? "%.4f ms" : v < 100 ? "%.2f ms" : "%.0f ms", v);
    return b;
}
// The format must consume exactly one double, because nothing checks it against the argument.
// snprintf cuts the text at 31 characters.
std::string number(double v, const char* format) {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
// Takes KiB, the unit of Outcome::peak_kib: 1536 gives "1.5".
std::string mib(long kib) {
    return number(kib / 1024.0, "%.1f");
}

// Works in two passes: the widest text of each column is found over the heading and the rows, then
// everything is printed padded to those widths. The rows must therefore be complete before the
// call.
void print_table(const std::vector<Row>& rows, const Options& o) {
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    // The zeros are what gets printed if getloadavg cannot supply the values.
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf(
        "BRELK benchmarks: cores (nproc) %ld, load %.0f; %d rounds a row, each figure the median "
        "of the ratios within a round\n\n",
        cores, load[0], o.runs);
    // The heading is a Row itself, so it takes part in the widths and goes through the same print
    // call. The two verdict columns have no heading text.
    Row h{"measure", "ours", "against", "figure", "mark", "", "peak MiB ours / against", ""};
    std::size_t w[8] = {};
    // Gives the cells by index so that the width loops can walk them. The order must match the
    // arguments in print below, and the pointers are valid while the row lives.
    auto cells = [](const Row& r) {
        return std::vector<const std::string*>{&r.what, &r.ours,    &r.theirs, &r.figure,
                                               &r.mark, &r.verdict, &r.peak,   &r.peak_verdict};
    };
    for (const Row* r : {&h}) {
        auto c = cells(*r);
        for (int i = 0; i < 8; ++i) w[i] = std::max(w[i], c[i]->size());
    }
    for (const Row& r : rows) {
        auto c = cells(r);
        for (int i = 0; i < 8; ++i) w[i] = std::max(w[i], c[i]->size());
    }
    // An asterisk takes its width from an int argument, hence the casts from size_t. Names, marks
    // and verdicts are aligned left, times and figures right. The last column gets no padding, so
    // lines do not end in a run of spaces.
    auto print = [&](const Row& r) {
        std::printf("%-*s  %*s  %*s  %*s  %-*s  %-*s  %*s  %s\n", int(w[0]), r.what.c_str(),
                    int(w[1]), r.ours.c_str(), int(w[2]), r.theirs.c_str(), int(w[3]),
                    r.figure.c_str(), int(w[4]), r.mark.c_str(), int(w[5]), r.verdict.c_str(),
                    int(w[6]), r.peak.c_str(), r.peak_verdict.c_str());
    };
    print(h);
    // Eight columns have seven gaps of two spaces, which makes 14; adding the widths gives the
    // length of the rule under the heading. A column more or less changes this number too.
    std::size_t total = 14;
    for (std::size_t x : w) total += x;
    std::printf("%s\n", std::string(total, '-').c_str());
    for (const Row& r : rows) print(r);
    std::printf(
        "\nours / against: medians of the times; figure: median of ours / against within a round "
        "(x: against / ours);\n"
        "full extraction: BRELK [F] [X] from start to exit, a first extraction (no tree left to "
        "delete); its peer writes as pullfile does (files without a name linked in, as many "
        "threads);\n"
        "re-extraction: [F] [X] again over the tree of the last run, against a first one and "
        "against rm -rf of the peer's tree and the peer;\n"
        "start to first key wait: an empty key script ends the program at its first key wait;\n"
        "decoders: in-process on the worst file made for each, ours the time at 4 MiB, against "
        "the time at 64 or 256 KiB (the lower a byte), figure the ratio of their times a byte;\n"
        "peak memory: the largest resident set of the process and the children it waited for, "
        "from a run of its own started by a small launcher (none of the bench's memory "
        "counted); mark: within 2 times the peer's.\n");
}

// A row for a measurement that threw: the reason stands in the verdict cell and the other cells
// stay empty. The "FAILED" prefix is what main looks for.
Row failed(const std::string& what, const std::exception& e) {
    return {what, "", "", "", "", std::string("FAILED: ") + e.what(), "", ""};
}

std::string peak(const Series& ours, const Series& theirs) {
    return mib(ours.peak_kib) + " / " + mib(theirs.peak_kib);
}
// Equality still counts as met: against a peer of 10 MiB, 20 MiB passes and one KiB more is
// MISSED.
std::string peak_mark(const Series& ours, const Series& theirs) {
    return ours.peak_kib <= 2 * theirs.peak_kib ? "met" : "MISSED";
}

// Says whether a row judges peak memory. Mark fills the last cell with peak_mark's verdict, which
// can make the whole run fail; Column just shows the two figures.
enum class Memory { Mark, Column };

// ours / theirs against a largest allowed ratio.
Row ratio_row(const std::string& what, const Series& ours, const Series& theirs, double limit,
              Memory memory = Memory::Column) {
    // The figure is the median of the ratios within rounds, so it need not equal the quotient of
    // the two medians shown beside it. With rounds of 10/10, 30/20 and 20/40 ms the ratios are 1,
    // 1.5 and 0.5, median 1.00, and the medians of the times are 20 and 20.
    double r = paired_ratio(ours, theirs);
    // The verdict compares the unrounded ratio. A ratio of 1.504 against a limit of 1.5 is shown
    // as "1.50" and is still MISSED.
    return {what,
            ms(ours.median()),
            ms(theirs.median()),
            number(r, "%.2f"),
            "<= " + number(limit, "%.2f"),
            r <= limit ? "met" : "MISSED",
            peak(ours, theirs),
            memory == Memory::Mark ? peak_mark(ours, theirs) : ""};
}

// theirs / ours against a smallest required speed-up.
Row speedup_row(const std::string& what, const Series& ours, const Series& theirs, double limit,
                Memory memory = Memory::Column) {
    // The arguments are swapped compared with ratio_row, so a larger figure is better: 100 ms for
    // the peer and 20 ms for ours give "5.0x", which meets a limit of 5. Times and peaks keep the
    // order ours, theirs.
    double r = paired_ratio(theirs, ours);
    return {what,
            ms(ours.median()),
            ms(theirs.median()),
            number(r, "%.1fx"),
            ">= " + number(limit, "%gx"),
            r >= limit ? "met" : "MISSED",
            peak(ours, theirs),
            memory == Memory::Mark ? peak_mark(ours, theirs) : ""};
}

// A ratio shown without a mark.
Row printed_row(const std::string& what, const Series& ours, const Series& theirs) {
    // Both verdict cells stay empty, so whatever the ratio is, this row cannot change the exit
    // code.
    return {what,
            ms(ours.median()),
            ms(theirs.median()),
            number(paired_ratio(ours, theirs), "%.2f"),
            "(printed)",
            "",
            peak(ours, theirs),
            ""};
}

// An absolute time against a limit in milliseconds; no reference program.
Row time_row(const std::string& what, double seconds, double limit_ms, const std::string& peak) {
    // The limit is in milliseconds while the measured time is in seconds, hence the factor 1000 in
    // the comparison. The bound is strict: exactly 16 ms against a limit of 16 is MISSED.
    return {what,
            ms(seconds),
            "",
            ms(seconds),
            "< " + number(limit_ms, "%g") + " ms",
            seconds * 1000 < limit_ms ? "met" : "MISSED",
            peak,
            ""};
}

// ---- Common settings of every child --------------------------------------------

std::map<std::string, std::optional<std::string>> quiet_env() {
    // A nullopt removes the variable from the child's environment. A key script, recording or log
    // setting exported in the caller's shell would otherwise reach the measured programs and
    // change what they do.
    return {{"BRELK_VIDEO", "headless"},         {"BRELK_AUDIO", "none"},
            {"BRELK_KEYS", std::nullopt},        {"BRELK_KEYS_FILE", std::nullopt},
            {"BRELK_SCREENSHOTS", std::nullopt}, {"BRELK_COMMAND_LOG", std::nullopt},
            {"BRELK_RECORD", std::nullopt}};
}

// The starting point of the competitors: headless video, no audio, and output to /dev/null as
// Spawn has it by default. expect is the exit code a proper run ends with, which is not zero for
// usage lines and for programs ended by an empty key script.
Side side(std::vector<std::string> argv, const fs::path& cwd, int expect = 0) {
    Side s;
    s.spawn.argv = std::move(argv);
    s.spawn.cwd = cwd.string();
    s.spawn.env = quiet_env();
    s.expect = expect;
    return s;
}

// Takes a file or a whole tree. A path that does not exist is no error, so the prepare functions
// can call this before the first run, when there is no output yet; other errors are dropped as
// well.
void remove_path(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// The entry of dir whose name equals name without regard to case.
fs::path find_nocase(const fs::path& dir, const std::string& name) {
    // The first match in directory order is returned, and that order is unspecified. The search
    // expects one such name in the directory. No match is an error, so callers need not test for
    // an empty path.
    for (const auto& e : fs::directory_iterator(dir))
        if (dos::iequal(e.path().filename().string(), name)) return e.path();
    throw std::runtime_error(name + " is missing in " + dir.string());
}

// Compares in blocks of 64 KiB, so a 1 GiB entry needs no more than two small buffers.
bool same_bytes(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    // The last, short read sets eof and fail but still delivers its bytes, so the counts and
    // contents are compared before the loop ends. Files of exactly 65536 bytes need a second pass,
    // in which both read 0 bytes and reach eof.
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), fa.gcount()) != 0)
            return false;
    }
    // A file that could not be opened never enters the loop and has no eof set, so the answer is
    // false, not "equal because both are empty".
    return fa.eof() && fb.eof();
}

// Whole units by shifting, rounded down: 64u << 20 gives "64 MiB" and 1u << 30 gives "1 GiB".
std::string size_name(std::uint32_t bytes) {
    return bytes >= (1u << 30) ? std::to_string(bytes >> 30) + " GiB"
                               : std::to_string(bytes >> 20) + " MiB";
}

// ---- Start-up -------------------------------------------------------------------

std::vector<Row> bench_start(const Options& o, const fs::path& tmp) {
    fs::path dir = tmp / "start";
    fs::create_directories(dir);
    write_text(dir / "BRELK.INI", "[TEXLOOK-BGI]\r\n.BGI=SVGA256\r\nMODE=4\r\n");
    write_file(dir / "game.pal", make_palette(3));
    write_bm(dir / "tex.bm", 256, 512, 6);
    fs::path install = dir / "install";
    make_install(install, o.build / "bin", many_entries(20, 64, 512));

    // Started without arguments, both tools are expected to end with exit code 10 after their
    // usage line. This is the shortest run of theirs that can be timed, and it serves as the
    // yardstick for TEXLOOK and BRELK below.
    Side texin = side({(o.build / "bin" / "texin").string()}, dir, 10);
    Side pilotfix = side({(o.build / "bin" / "pilotfix").string()}, dir, 10);
    Side truth = side({"/bin/true"}, dir);
    // An empty key script ends the program (exit code 99) at its first key
    // wait, once the screen is drawn.
    Side texlook = side({(o.build / "bin" / "texlook").string(), "tex.bm", "game.pal"}, dir, 99);
    // An empty value differs from the nullopt that quiet_env put here: the variable is now set, to
    // an empty script. Removing it would leave the program without a script to end it.
    texlook.spawn.env["BRELK_KEYS"] = "";
    // Runs the copy inside the installation, with that directory as its working directory, unlike
    // the tools above, which are started from the build directory.
    Side brelk = side({(install / "brelk" / "brelk").string()}, install / "brelk", 99);
    brelk.spawn.env["BRELK_KEYS"] = "";
    // These runs are short, so twice the usual number of rounds is taken to steady the medians.
    // The series come back in the order of the list: r[0] is texin, r[4] is BRELK.
    auto r = rounds(2 * o.runs, {&texin, &pilotfix, &truth, &texlook, &brelk});
    return {
        ratio_row("texin usage line / pilotfix usage line", r[0], r[1], 1.5, Memory::Mark),
        printed_row("texin usage line / /bin/true", r[0], r[2]),
        ratio_row("TEXLOOK headless, start to first key wait / texin usage", r[3], r[0], 3,
                  Memory::Mark),
        ratio_row("BRELK headless, start to first key wait / texin usage", r[4], r[0], 3,
                  Memory::Mark),
    };
}

// ---- Textures -------------------------------------------------------------------

// Pillow's quantize onto the game palette (6-bit levels times 4), no dither.
const char kPillow[] =
    "import sys\n"
    "from PIL import Image\n"
    "pal = open(sys.argv[2], 'rb').read()\n"
    "p = Image.new('P', (1, 1))\n"
    "p.putpalette([c * 4 for c in pal])\n"
    "Image.open(sys.argv[1]).convert('RGB').quantize(palette=p, "
    "dither=Image.Dither.NONE).save(sys.argv[3])\n";

// The same quantize timed inside one process, the interpreter's start and
// Pillow's import left out: the open, the quantize (dithered as the fifth
// argument says: NONE or FLOYDSTEINBERG) and the save of each run, one time
// a line in seconds (the first run warms the caches, untimed).
const char kPillowInProcess[] =
    "import sys, time\n"
    "from PIL import Image\n"
    "pal = open(sys.argv[2], 'rb').read()\n"
    "p = Image.new('P', (1, 1))\n"
    "p.putpalette([c * 4 for c in pal])\n"
    "dither = getattr(Image.Dither, sys.argv[5])\n"
    "def once():\n"
    "    Image.open(sys.argv[1]).convert('RGB').quantize(palette=p, "
    "dither=dither).save(sys.argv[3])\n"
    "once()\n"
    "for _ in range(int(sys.argv[4])):\n"
    "    t = time.perf_counter()\n"
    "    once()\n"
    "    print(time.perf_counter() - t)\n";

// Pillow's in-process times for `runs` runs on `picture`.
Series pillow_in_process(const fs::path& dir, const std::string& picture, int runs) {
    // The arguments after the script name are sys.argv[1] to [5] there: picture, palette, output,
    // number of timed runs and dither mode.
    Side s = side({"/usr/bin/python3", "quantize_in.py", picture, "game.pal", "inpil.bmp",
                   std::to_string(runs), "NONE"},
                  dir);
    s.spawn.out = (dir / "inpil.times").string();
    // The run goes through the memory launcher, so one process supplies both the times and the
    // peak. That peak includes the interpreter and the imports, although the times leave them out.
    Outcome r = run(s.spawn, true);
    if (r.status != 0) throw std::runtime_error("Pillow's in-process quantize failed");
    Series out;
    std::ifstream in(dir / "inpil.times");
    for (double t; in >> t;) out.seconds.push_back(t);
    // A missing line or a word that is no number ends the loop above early and shows up as a wrong
    // count. The count must equal the rounds of the series it is compared with.
    if (static_cast<int>(out.seconds.size()) != runs)
        throw std::runtime_error("Pillow's in-process quantize gave no times");
    out.peak_kib = r.peak_kib;
    return out;
}

std::vector<Row> bench_textures(const Options& o, const fs::path& tmp) {
    fs::path dir = tmp / "tex";
    fs::create_directories(dir);
    write_text(dir / "BRELK.INI", "[TEXOUT-RGB]\r\nR=1\r\nG=1\r\nB=1\r\n");
    std::vector<std::uint8_t> pal = make_palette(3);
    write_file(dir / "game.pal", pal);
    // The game palette as a picture, since convert's -remap takes its colours from an image and
    // not from a palette file.
    write_palette_bmp(dir / "remap.bmp", pal);
    write_bmp8(dir / "in.bmp", 256, 512, 5);
    write_bm(dir / "tex.bm", 256, 512, 6);
    write_photo_bmp(dir / "photo256.bmp", 256, 512, 8);
    write_photo_bmp(dir / "photo1024.bmp", 1024, 1024, 7);
    write_photo_bmp(dir / "photo2048.bmp", 2048, 2048, 9);
    write_photo_bmp(dir / "photo4096.bmp", 4096, 4096, 10);
    write_text(dir / "quantize.py", kPillow);
    write_text(dir / "quantize_in.py", kPillowInProcess);
    // The photographs as PNGs, written by Pillow itself outside the timing:
    // RGB, and the two largest RGBA with an alpha that stays above half.
    Side to_png = side({"/usr/bin/python3", "-c",
                        "import sys\nfrom PIL import Image\n"
                        "for n in ('photo256', 'photo1024'):\n"
                        "    Image.open(n + '.bmp').convert('RGB').save(n + '.png')\n"
                        "for n in ('photo2048', 'photo4096'):\n"
                        "    i = Image.open(n + '.bmp').convert('RGBA')\n"
                        "    i.putalpha(200)\n"
                        "    i.save(n + '.png')\n"},
                       dir);
    if (run(to_png.spawn).status != 0) throw std::runtime_error("Pillow cannot write the PNGs");

    const std::string bin = (o.build / "bin").string();
    // Gives a side a prepare step that deletes its output before a run. Directory and name are
    // captured by value because the Side outlives this call; the name is a pointer, so it must be
    // a literal or something else that lives as long.
    auto removing = [&](Side s, const char* output) {
        s.prepare = [dir, output] { remove_path(dir / output); };
        return s;
    };
    // Each side has an output name of its own, so the deletion for one never touches a file that
    // another side is still judged by.
    Side texin = removing(side({bin + "/texin", "in.bmp", "game.pal", "out.bm"}, dir), "out.bm");
    Side texin_cp = removing(side({"/usr/bin/cp", "in.bmp", "cp.bmp"}, dir), "cp.bmp");
    Side texout =
        removing(side({bin + "/texout", "tex.bm", "game.pal", "out.bmp"}, dir), "out.bmp");
    Side texout_cp = removing(side({"/usr/bin/cp", "tex.bm", "cp.bm"}, dir), "cp.bm");
    Side pillow = removing(
        side({"/usr/bin/python3", "quantize.py", "in.bmp", "game.pal", "pil.bmp"}, dir), "pil.bmp");
    Side convert = removing(
        side({"/usr/bin/convert", "in.bmp", "+dither", "-remap", "remap.bmp", "BMP3:conv.bmp"},
             dir),
        "conv.bmp");
    std::vector<Row> rows;
    // The positions used below: 0 TEXIN, 1 its cp, 2 TEXOUT, 3 its cp, 4 Pillow, 5 convert.
    auto r = rounds(o.runs, {&texin, &texin_cp, &texout, &texout_cp, &pillow, &convert});
    std::error_code ec;
    // Outputs are deleted before a run and not after it, so the last round's file is still there.
    // A whole BM is 32 bytes of header and one byte a pixel: 32 + 256 * 512 = 131104. This catches
    // a program that exits well but writes a short file.
    if (fs::file_size(dir / "out.bm", ec) != 32 + 256 * 512 || ec)
        throw std::runtime_error("TEXIN wrote no whole BM");
    rows.push_back(ratio_row("TEXIN 256 x 512 BMP / cp of it", r[0], r[1], 1.5));
    rows.push_back(ratio_row("TEXOUT 256 x 512 BM / cp of it", r[2], r[3], 1.5, Memory::Mark));
    rows.push_back(speedup_row("TEXIN 256 x 512 BMP / Pillow quantize (speed-up)", r[0], r[4], 5));
    rows.push_back(speedup_row("TEXIN 256 x 512 BMP / convert -remap (speed-up)", r[0], r[5], 5));
    // True-colour photographs: TEXIN, Pillow and convert -remap on the same PNG.
    auto photo = [&](int w, int h, const std::string& name, const char* kind) {
        // The common start of the row names of one photograph. It is built outside the try block
        // so that the catch can use it to name the failed row.
        const std::string what = "TEXIN " + std::to_string(w) + " x " + std::to_string(h) + " " +
                                 kind + " PNG photograph / ";
        // Outside the try block on purpose: inside, the catch below would turn an interrupt into a
        // FAILED row and go on with the next photograph.
        check_interrupt();
        try {
            const std::string png = name + ".png";
            Side ours =
                removing(side({bin + "/texin", png, "game.pal", "photo.bm"}, dir), "photo.bm");
            Side pil = removing(
                side({"/usr/bin/python3", "quantize.py", png, "game.pal", "photopil.bmp"}, dir),
                "photopil.bmp");
            Side conv = removing(side({"/usr/bin/convert", png, "+dither", "-remap", "remap.bmp",
                                       "BMP3:photoconv.bmp"},
                                      dir),
                                 "photoconv.bmp");
            auto p = rounds(o.runs, {&ours, &pil, &conv});
            // The width is widened before the multiplication, so the product is computed in 64
            // bits. For 4096 x 4096 the file must have 16777216 + 32 bytes.
            if (fs::file_size(dir / "photo.bm", ec) != 32 + std::uintmax_t(w) * h || ec)
                throw std::runtime_error("TEXIN wrote no whole BM of " + png);
            // Measured in a process of its own after the rounds, with as many timed runs as there
            // were rounds, so that it can be paired with TEXIN's series.
            Series inside = pillow_in_process(dir, png, o.runs);
            // The whole Python process is printed; the mark is on Pillow's own
            // work alone, from 1024 x 1024 up.
            Row whole =
                speedup_row(what + "Pillow process (speed-up)", p[0], p[1], 1, Memory::Mark);
            // speedup_row has already filled in a mark and a verdict. Overwriting both makes the
            // time a printed figure, while the peak memory verdict from Memory::Mark stays and
            // still counts.
            whole.mark = "(printed)";
            whole.verdict = "";
            rows.push_back(whole);
            // 256 x 512 is 131072 pixels and gets a printed row; 1024 x 1024 is the smallest
            // picture here that is held to the speed-up of 1.5.
            if (w * h >= 1024 * 1024)
                rows.push_back(
                    speedup_row(what + "Pillow in-process (speed-up)", p[0], inside, 1.5));
            else
                rows.push_back(printed_row(what + "Pillow in-process", p[0], inside));
            rows.push_back(speedup_row(what + "convert -remap (speed-up)", p[0], p[2], 5));
        } catch (const std::exception& e) {
            // One failed photograph costs its own rows. Those already pushed stay in the table and
            // the next sizes are still measured.
            rows.push_back(failed(what + "Pillow quantize, convert -remap", e));
        }
    };
    photo(256, 512, "photo256", "RGB");
    photo(1024, 1024, "photo1024", "RGB");
    photo(2048, 2048, "photo2048", "RGBA");
    photo(4096, 4096, "photo4096", "RGBA");
    return rows;
}

// ---- The picture converters ------------------------------------------------------

// Pictures for the converters, written by Pillow outside the timing: a 256 x
// 256 RGBA PNG with clear and soft parts, and the 1024 cells (40 x 56 RGBA)
// of a sprite of 32 actions, 8 views of 4 frames each (views 8 to 31 the
// same as view v mod 8), with its sprite.txt.
const char kConverterPictures[] =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open('photo256.bmp').convert('RGBA').crop((0, 0, 256, 256))\n"
    "im.putalpha(Image.linear_gradient('L').rotate(90))\n"
    "im.save('rgba256.png')\n"
    "src = Image.open('photo256.bmp').convert('RGBA')\n"
    "lines = ['WAX 0x00100100 65536 65536 0']\n"
    "for a in range(32):\n"
    "    lines.append('ACTION %d 100 200 8' % a)\n"
    "    for v in range(32):\n"
    "        if v >= 8:\n"
    "            lines.append(' VIEW %d SAME %d' % (v, v % 8))\n"
    "            continue\n"
    "        lines.append(' VIEW %d' % v)\n"
    "        for f in range(4):\n"
    "            n = (a * 8 + v) * 4 + f\n"
    "            x, y = n * 7 % 216, n * 13 % 456\n"
    "            cell = src.crop((x, y, x + 40, y + 56))\n"
    "            cell.putalpha(Image.new('L', (40, 56), 255 if f % 2 else 100).resize((40, 56)))\n"
    "            name = 'c%04d.png' % n\n"
    "            cell.save('sprite/' + name)\n"
    "            lines.append('  FRAME %s -20 -56 %d' % (name, f % 2))\n"
    "open('sprite/sprite.txt', 'w').write('\\n'.join(lines) + '\\n')\n";

std::vector<Row> bench_pictures(const Options& o, const fs::path& tmp) {
    fs::path dir = tmp / "pictures";
    // Also creates the parent directory. The Python script writes its cells into sprite/ and does
    // not create it.
    fs::create_directories(dir / "sprite");
    write_text(dir / "BRELK.INI", "[TEXOUT-RGB]\r\nR=1\r\nG=1\r\nB=1\r\n");
    write_file(dir / "game.pal", make_palette(3));
    write_photo_bmp(dir / "photo256.bmp", 256, 512, 8);
    write_text(dir / "pictures.py", kConverterPictures);
    write_text(dir / "quantize_in.py", kPillowInProcess);
    // An untimed preparation. run does not compare the status with Side::expect, so it is tested
    // here; the programs measured later need these files.
    if (run(side({"/usr/bin/python3", "pictures.py"}, dir).spawn).status != 0)
        throw std::runtime_error("Pillow cannot write the pictures");
    const std::string bin = (o.build / "bin").string();
    // The WAX that waxout takes apart is built by waxin, so a broken waxin ends this group before
    // the rounds begin.
    if (run(side({bin + "/waxin", "sprite/sprite.txt", "game.pal", "sprite.wax"}, dir).spawn)
            .status != 0)
        throw std::runtime_error("waxin cannot build the sprite");
    auto removing = [&](Side s, const char* output) {
        s.prepare = [dir, output] { remove_path(dir / output); };
        return s;
    };
    Side fmein =
        removing(side({bin + "/fmein", "rgba256.png", "game.pal", "out.fme"}, dir), "out.fme");
    Side texin =
        removing(side({bin + "/texin", "rgba256.png", "game.pal", "out.bm"}, dir), "out.bm");
    // The output here is a directory, as is dir_cp's below. remove_path takes trees too, and
    // without the removal cp -r would copy into the existing "copy" instead of creating it.
    Side waxout = removing(side({bin + "/waxout", "sprite.wax", "game.pal", "out"}, dir), "out");
    Side wax_cp = removing(side({"/usr/bin/cp", "sprite.wax", "copy.wax"}, dir), "copy.wax");
    Side waxin =
        removing(side({bin + "/waxin", "sprite/sprite.txt", "game.pal", "in.wax"}, dir), "in.wax");
    Side dir_cp = removing(side({"/usr/bin/cp", "-r", "sprite", "copy"}, dir), "copy");
    Side palconv = removing(side({bin + "/palconv", "game.pal", "game.gpl"}, dir), "game.gpl");
    Side pal_cp = removing(side({"/usr/bin/cp", "game.pal", "copy.pal"}, dir), "copy.pal");
    Side bmin =
        removing(side({bin + "/bmin", "photo256.bmp", "game.pal", "near.bm"}, dir), "near.bm");
    Side dither =
        removing(side({bin + "/bmin", "--dither", "photo256.bmp", "game.pal", "dither.bm"}, dir),
                 "dither.bm");
    // Programs and references stand in pairs (0/1, 2/3, 4/5, 6/7), followed by bmin without and
    // with dithering at 8 and 9.
    auto r = rounds(o.runs, {&fmein, &texin, &waxout, &wax_cp, &waxin, &dir_cp, &palconv, &pal_cp,
                             &bmin, &dither});
    std::error_code ec;
    // sprite.txt stands for waxout's whole output tree. The dithered BM is checked by its exact
    // size, 32 + 256 * 512 = 131104 bytes.
    if (!fs::exists(dir / "out" / "sprite.txt", ec) ||
        fs::file_size(dir / "dither.bm", ec) != 32 + 256 * 512)
        throw std::runtime_error("waxout or bmin wrote no whole output");
    std::vector<Row> rows;
    rows.push_back(ratio_row("fmein 256 x 256 RGBA PNG / TEXIN of it", r[0], r[1], 1.2));
    rows.push_back(printed_row("waxout 32-action sprite / cp of the WAX", r[2], r[3]));
    rows.push_back(printed_row("waxin 32-action sprite / cp -r of its pictures", r[4], r[5]));
    rows.push_back(printed_row("palconv PAL to GIMP / cp of the PAL", r[6], r[7]));
    // The dithered run is ours and the plain run the reference, so the indices are 9 and then 8:
    // dithering may take at most four times as long.
    rows.push_back(ratio_row("bmin --dither 256 x 512 photograph / bmin", r[9], r[8], 4));
    Side pil = side({"/usr/bin/python3", "quantize_in.py", "photo256.bmp", "game.pal", "pil.bmp",
                     std::to_string(o.runs), "FLOYDSTEINBERG"},
                    dir);
    pil.spawn.out = (dir / "pil.times").string();
    const Outcome p = run(pil.spawn, true);
    Series inside;
    std::ifstream in(dir / "pil.times");
    for (double t; in >> t;) inside.seconds.push_back(t);
    // A failed process and an incomplete list of times are treated alike. Fewer times than rounds
    // could not be paired with r[9].
    if (p.status != 0 || static_cast<int>(inside.seconds.size()) != o.runs)
        throw std::runtime_error("Pillow's in-process dithered quantize failed");
    inside.peak_kib = p.peak_kib;
    rows.push_back(
        printed_row("bmin --dither 256 x 512 photograph / Pillow FLOYDSTEINBERG "
                    "in-process",
                    r[9], inside));
    return rows;
}

// ---- pullfile of one large entry ------------------------------------------------

std::vector<Row> bench_pullfile(const Options& o, const fs::path& tmp) {
    const std::uint32_t size = o.big_entry;
    fs::path dir = tmp / "pull";
    // One directory for each side: all three write a file called BIG.DAT into the directory they
    // are given or started in.
    for (const char* sub : {"ours", "cp", "loop"}) fs::create_directories(dir / sub);
    fs::path archive = dir / "big.gob";
    write_gob(archive, {{"BIG.DAT", size, 64}});
    const std::string pullfile = (o.build / "bin" / "pullfile").string();
    // The same bytes as a file of their own, for cp: pullfile's output.
    if (run(side({pullfile, archive.string(), "BIG.DAT"}, dir).spawn).status != 0)
        throw std::runtime_error("pullfile cannot extract BIG.DAT");
    // The extracted file gets another name within the same directory, so nothing is copied, and cp
    // has a source with the same bytes as the entry.
    fs::rename(dir / "BIG.DAT", dir / "source.dat");

    // pullfile writes into its working directory, which is why each side differs in its cwd and
    // not in an output argument.
    Side ours = side({pullfile, archive.string(), "BIG.DAT"}, dir / "ours");
    ours.prepare = [&] { remove_path(dir / "ours" / "BIG.DAT"); };
    Side cp = side({"/usr/bin/cp", (dir / "source.dat").string(), "BIG.DAT"}, dir / "cp");
    cp.prepare = [&] { remove_path(dir / "cp" / "BIG.DAT"); };
    // The limit: the entry read and written by a plain pread/write loop.
    Side loop = side({(o.build / "bench" / "bench_extract").string(), "-p", archive.string(),
                      (dir / "loop").string()},
                     dir);
    loop.prepare = [&] { remove_path(dir / "loop" / "BIG.DAT"); };
    auto r = rounds(o.runs, {&ours, &loop, &cp});
    // Comparing ours with both others is enough to show all three equal. A faster side that left
    // out or changed bytes would otherwise win the comparison.
    if (!same_bytes(dir / "ours" / "BIG.DAT", dir / "cp" / "BIG.DAT") ||
        !same_bytes(dir / "ours" / "BIG.DAT", dir / "loop" / "BIG.DAT"))
        throw std::runtime_error("pullfile, the loop and cp wrote different bytes");
    // The archive, the source and three outputs are each about the size of the entry, some 5 GiB
    // together at the default of 1 GiB. They go before the next group needs the space.
    remove_path(dir);
    const std::string what = "pullfile, one " + size_name(size) + " entry / ";
    return {ratio_row(what + "pread/write loop", r[0], r[1], 1.05, Memory::Mark),
            printed_row(what + "cp of it", r[0], r[2])};
}

// ---- The full extraction, and the archives made again from its tree -------------

struct Install {
    // gox and gom are empty until the rounds of bench_extraction are over: BRELK creates both, and
    // their spelling is looked up on the disk. bench_archives needs them filled.
    fs::path root, brelk, gox, gom;
    std::vector<EntrySpec> entries;
};

// Compares the tree with the specification by name and size, not by content. who names the side in
// the error message.
void check_tree(const fs::path& dir, const std::vector<EntrySpec>& entries, const char* who) {
    std::size_t files = 0;
    // Counts the directory entries. Together with the loop below this proves the set exact: each
    // expected name is there, and an equal count leaves no room for another.
    for (const auto& e : fs::directory_iterator(dir)) (void)e, ++files;
    for (const auto& e : entries) {
        std::error_code ec;
        // file_size reports a missing file through ec and returns the largest value, so an absent
        // entry and one of the wrong size end in the same error.
        if (fs::file_size(dir / e.name, ec) != e.size || ec)
            throw std::runtime_error(std::string(who) + "'s extraction lacks " + e.name);
    }
    if (files != entries.size()) throw std::runtime_error(std::string(who) + ": extra files");
}

std::vector<Row> bench_archives(const Options& o, const Install& in) {
    const std::string n = std::to_string(in.entries.size());
    fs::path log = in.root / "arcbuild.log";
    // The argument is a DOS path, relative to the working directory and with a backslash:
    // gobdata\DARK.GOM, say, with the name spelled as it was found on the disk.
    Side arcbuild = side(
        {(in.brelk / "arcbuild").string(), "gobdata\\" + in.gom.filename().string()}, in.brelk);
    arcbuild.spawn.out = log.string();
    arcbuild.prepare = [&] {
        for (const auto& e : fs::directory_iterator(in.brelk / "gobdata")) {
            std::string ext = e.path().extension().string();
            // extension() includes the dot, so ".GOB" has four characters and its last is at index
            // 3. Old archives are removed in either case of letters, while the .GOM listing and
            // the .GOX tree that arcbuild reads end in other letters and stay.
            if (ext.size() == 4 && std::toupper(static_cast<unsigned char>(ext[3])) == 'B')
                remove_path(e.path());
        }
    };
    fs::path bundle = in.root / "bundle.gob";
    // The bundler and tar read the same tree as arcbuild and write their result outside it.
    // Inside, it would become part of the next round's input.
    Side bundler =
        side({(o.build / "bin" / "bundler").string(), in.gox.string(), bundle.string()}, in.root);
    bundler.prepare = [&] { remove_path(bundle); };
    fs::path tar_out = in.root / "tree.tar";
    Side tar = side({"/usr/bin/tar", "cf", tar_out.string(), "-C", in.gox.string(), "."}, in.root);
    tar.prepare = [&] { remove_path(tar_out); };
    // tar, r[2], is the reference for both programs, so it is timed once a round.
    auto r = rounds(o.runs, {&arcbuild, &bundler, &tar});
    return {
        ratio_row("arcbuild of the " + n + "-entry tree / tar cf of it", r[0], r[2], 1.1,
                  Memory::Mark),
        ratio_row("bundler of the " + n + "-entry tree / tar cf of it", r[1], r[2], 1.1,
                  Memory::Mark),
    };
}

// The threads pullfile writes n entries with (at most 4, one for every 32
// entries, no more than the cores this process may use).
int writer_threads(int n) {
    // The affinity mask, not the number of cores in the machine, limits the threads: a bench
    // pinned to two cores gives 2. If the mask cannot be read, one core is assumed.
    cpu_set_t cpus;
    int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    // With 8 usable cores, 1000 entries give min(4, 8, 31) = 4 threads and 64 entries give 2. For
    // 20 entries the division yields 0, which max raises to 1.
    return std::max(1, std::min({4, usable, n / 32}));
}

// Measures one installation of n entries. largest turns on the memory verdict for the main row,
// and archives adds the arcbuild and bundler rows, which reuse the extracted tree.
std::vector<Row> bench_extraction(const Options& o, const fs::path& tmp, int n, bool largest,
                                  bool archives) {
    Install in;
    in.root = tmp / ("install" + std::to_string(n));
    in.brelk = in.root / "brelk";
    in.entries = many_entries(n, 64, 4096);
    make_install(in.root, o.build / "bin", in.entries);

    Side ours = side({(in.brelk / "brelk").string()}, in.brelk);
    // The script drives the menus to start the extraction and then leaves the program through
    // them. Such a run ends with exit code 0, not with the 99 of a script that runs out at a key
    // wait.
    ours.spawn.env["BRELK_KEYS"] = "f x {Enter} {Esc} {Esc} {Esc}";
    // The default of 120 seconds is a guard against hanging children and is too tight for tens of
    // thousands of files, so the extracting and copying sides get half an hour.
    ours.spawn.timeout_s = 1800;
    // A first extraction: no tree of an earlier run is left to delete.
    ours.prepare = [&] {
        // Just the directories below gobdata go. The listing file beside the tree is not touched
        // here.
        for (const auto& e : fs::directory_iterator(in.brelk / "gobdata"))
            if (e.is_directory()) remove_path(e.path());
    };
    // The honest peer writes as pullfile does: files without a name linked
    // in when written, by as many threads as pullfile takes.
    const std::string archive = (in.root / "c" / "DARK" / "dark.gob").string();
    const std::string threads = std::to_string(writer_threads(n));
    fs::path c_out = in.root / "c_out";
    Side peer = side({(o.build / "bench" / "bench_extract").string(), "-u", "-j", threads, archive,
                      c_out.string()},
                     in.root);
    peer.spawn.timeout_s = 1800;
    peer.prepare = [&] {
        remove_path(c_out);
        fs::create_directory(c_out);
    };
    fs::path plain_out = in.root / "plain_out";
    Side plain = side({(o.build / "bench" / "bench_extract").string(), archive, plain_out.string()},
                      in.root);
    plain.spawn.timeout_s = 1800;
    plain.prepare = [&] {
        remove_path(plain_out);
        fs::create_directory(plain_out);
    };
    fs::path copy = in.root / "copy";
    // The empty argument is a placeholder at argv[2] that the prepare step fills in. Its index is
    // fixed there, so an option added before it must move the index as well.
    Side cp = side({"/usr/bin/cp", "-r", "", copy.string()}, in.root);
    cp.spawn.timeout_s = 1800;
    // Captures cp by reference and changes the same object whose address is given to rounds, so cp
    // must not be copied after this point. The name is looked up anew each time because our own
    // side deletes and creates the tree between the copies.
    cp.prepare = [&] {
        remove_path(copy);
        cp.spawn.argv[2] = find_nocase(in.brelk / "gobdata", "DARK.GOX").string();
    };
    // A re-extraction: the tree of the last run is there. Its peer removes
    // its own tree as rm -rf does and extracts as the honest peer.
    Side again = ours;
    // Replaces the deletion that came along with the copy. The tree then stays, and BRELK's own
    // replacement of it falls within the timing.
    again.prepare = [] {};
    fs::path re_out = in.root / "re_out";
    // Has no prepare step either: the deletion of its old tree is done by the program itself and
    // is part of the measured time, as it is for BRELK.
    Side peer_again = side({(o.build / "bench" / "bench_extract").string(), "-R", "-u", "-j",
                            threads, archive, re_out.string()},
                           in.root);
    peer_again.spawn.timeout_s = 1800;
    // cp -r needs the tree of a first extraction before its first round, and
    // the re-extractions a tree to replace.
    ours.prepare();
    if (run(ours.spawn).status != 0) throw std::runtime_error("the first extraction failed");
    // The peer gets an empty directory for its untimed first run, which leaves the tree that its
    // first timed run has to delete.
    fs::create_directories(re_out);
    if (run(peer_again.spawn).status != 0) throw std::runtime_error("the peer's extraction failed");
    auto r = rounds(o.runs, {&ours, &peer, &plain, &cp});
    // This needs the tree left by the rounds above. ours takes part a second time, as the
    // reference, so that both kinds of extraction come from the same rounds.
    auto re = rounds(o.runs, {&again, &ours, &peer_again});

    // Looked up after the last extraction, since the tree was deleted and made again during the
    // rounds. Both paths are then handed to bench_archives through in.
    in.gox = find_nocase(in.brelk / "gobdata", "DARK.GOX");
    in.gom = find_nocase(in.brelk / "gobdata", "DARK.GOM");
    // The checks see the results of the last round. They must come before the copies are removed
    // below.
    check_tree(in.gox, in.entries, "BRELK");
    check_tree(c_out, in.entries, "the extractor");
    check_tree(plain_out, in.entries, "the one-thread extractor");
    check_tree(re_out, in.entries, "the re-extracting peer");
    // The four trees of the peers are not needed again. Deleting them now leaves BRELK's tree as
    // the one extracted copy while the archives are built.
    for (const fs::path& p : {copy, c_out, plain_out, re_out}) remove_path(p);
    const std::string what = "full extraction [F] [X], " + std::to_string(n) + " entries";
    // From 8000 entries on, BRELK must be no slower than the extractor. Below that, the limit of
    // 1.2 leaves room for the start and the menus, which weigh more in a short run.
    std::vector<Row> rows = {
        ratio_row(what + " / extractor as pullfile writes", r[0], r[1], n >= 8000 ? 1.0 : 1.2,
                  largest ? Memory::Mark : Memory::Column),
        printed_row(what + " / one-thread extractor", r[0], r[2]),
        printed_row(what + " / cp -r", r[0], r[3]),
        ratio_row("re-extraction [F] [X], " + std::to_string(n) + " entries / first extraction",
                  re[0], re[1], 1.2),
        printed_row("re-extraction, " + std::to_string(n) + " entries / rm -rf + extractor", re[0],
                    re[2]),
    };
    if (archives) {
        // An interrupt during the extraction ends the work here instead of starting another set of
        // rounds.
        check_interrupt();
        for (Row& row : bench_archives(o, in)) rows.push_back(row);
    }
    // One installation of 64000 entries is large, so each size cleans up after itself unless the
    // data is to be kept.
    if (!o.keep) remove_path(in.root);
    return rows;
}
// A benchmark's time in seconds from bench_screen's JSON output: the median
// of its repetitions, or its one result when it ran once.
double json_median(const std::string& json, const std::string& name) {
    // Negative means "not found yet", which no measured time can be.
    double single = -1;
    for (std::size_t at = 0;;) {
        at = json.find("\"name\": \"" + name, at);
        if (at == std::string::npos) break;
        // The search text up to the opening quote of the name, "name": and a space and the quote,
        // has 9 characters, so at + 9 is where the name begins. The search matched just the start
        // of a name; the full one reaches to the next quote and is judged below.
        std::size_t end = json.find('"', at + 9);
        std::string full = json.substr(at + 9, end - at - 9);
        // Moves past this name so that the next turn finds the next result. real_time and
        // time_unit are searched from here and belong to this result because they follow its name.
        at = end;
        std::size_t rt = json.find("\"real_time\": ", at);
        std::size_t unit = json.find("\"time_unit\": \"", at);
        if (rt == std::string::npos || unit == std::string::npos) break;
        // "real_time": with its space is 13 characters long, and strtod stops by itself at the
        // comma after the number.
        double v = std::strtod(json.c_str() + rt + 13, nullptr);
        std::string u = json.substr(unit + 14, 2);
        // Two characters are enough to tell the units apart. For a unit of plain seconds they are
        // s and the closing quote, which match none of the three and leave the factor 1: 250 us
        // becomes 250 * 1e-6 = 0.00025 s.
        v *= u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1;
        auto ends = [&](const char* tail) {
            std::size_t n = std::strlen(tail);
            return full.size() >= n && full.compare(full.size() - n, n, tail) == 0;
        };
        // An aggregate named _median wins at once, even after a single result was noted. The mean
        // and the other aggregates match neither this test nor the next and are passed over.
        if (ends("_median")) return v;
        if (single < 0 && (full == name || full == name + "/manual_time")) single = v;
    }
    if (single < 0) throw std::runtime_error("no result for " + name);
    return single;
}

// Runs a Google Benchmark program of bench/ with `env` changed: its JSON
// output, and the peak memory for the table.
struct Benchmarked {
    std::string json, peak;
};
Benchmarked run_benchmarks(const Options& o, const fs::path& tmp, const std::string& program,
                           const std::map<std::string, std::optional<std::string>>& env = {}) {
    // Named after the program, so several programs can use the same directory without overwriting
    // each other's output.
    fs::path out = tmp / (program + ".json");
    Side s = side({(o.build / "bench" / program).string(), "--benchmark_format=json",
                   "--benchmark_repetitions=" + std::to_string(o.runs),
                   "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.05"},
                  tmp);
    s.spawn.out = out.string();
    // Applied on top of quiet_env: a value given here replaces its entry, so BRELK_VIDEO=window
    // overrides headless, and nullopt removes a variable.
    for (const auto& [name, value] : env) s.spawn.env[name] = value;
    Outcome r = run(s.spawn, true);
    if (r.status != 0)
        throw std::runtime_error(program + " ended with " + std::to_string(r.status));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The peak belongs to the whole benchmark process, so the rows made from one program show the
    // same figure, and no peer's peak stands beside it.
    return {text.str(), mib(r.peak_kib) + " (in-process)"};
}

std::vector<Row> bench_screen(const Options& o, const fs::path& tmp) {
    // One process measures all the rows below. If it fails or a name is missing, the exception
    // replaces the four rows by a single FAILED one.
    auto [json, peak] = run_benchmarks(o, tmp, "bench_screen");
    return {
        time_row("main-menu redraw, write_top_menu", json_median(json, "BM_MainMenuRedraw"), 0.5,
                 peak),
        time_row("main menu after a sub-menu, cleardevice + redraw",
                 json_median(json, "BM_MainMenuAfterClear"), 0.5, peak),
        time_row("list picker page, PgDn in a 4000-line list", json_median(json, "BM_ListpickPage"),
                 0.5, peak),
        {"list picker start, 4000-line list to first page",
         ms(json_median(json, "BM_ListpickOpen")), "", ms(json_median(json, "BM_ListpickOpen")),
         "(no mark)", "", peak, ""},
    };
}

// A number after "field": in the result named `name` (its median, or its
// one run) of a Google Benchmark JSON output.
double json_field(const std::string& json, const std::string& name, const std::string& field) {
    // The quote after the name makes this an exact match, unlike the search in json_median. The
    // median is tried first, the plain name when there is no aggregate.
    for (const std::string& full : {name + "_median", name}) {
        std::size_t at = json.find("\"name\": \"" + full + "\"");
        if (at == std::string::npos) continue;
        std::size_t f = json.find("\"" + field + "\": ", at);
        // The closing brace bounds the result. A field found behind it belongs to a later
        // benchmark and counts as missing; the break then leads to the exception.
        std::size_t end = json.find('}', at);
        if (f == std::string::npos || f > end) break;
        // The two quotes, the colon and the space around the field name make 4 characters, so this
        // points at the first digit.
        return std::strtod(json.c_str() + f + field.size() + 4, nullptr);
    }
    throw std::runtime_error("no " + field + " for " + name);
}

// The decoders on the worst files made for them, at 64 KiB to 4 MiB: the
// time a byte at 4 MiB against the lower of those at 64 and 256 KiB.
std::vector<Row> bench_decoders(const Options& o, const fs::path& tmp) {
    auto [json, peak] = run_benchmarks(o, tmp, "bench_decode");
    const struct {
        const char* name;
        const char* what;
    } decoders[] = {
        {"BM_FmeLongestColumns", "FME, 2048 x 2048 cell, all columns on one longest code"},
        {"BM_FmeEmptyGroups", "FME, a column a 16 bytes, all on one run of empty groups"},
        {"BM_WaxLargestCells", "WAX, up to 16 cells of 2048 x 2048 (the caps)"},
        {"BM_BmEmptyRuns", "BM for TEXLOOK, 512 columns over 80000 bytes of empty runs"},
        {"BM_BmpRuns", "BMP, 8-bit runs of 255 up to 8192 x 8192"},
        {"BM_PngBomb", "PNG, RGBA Paeth rows of zeros up to 64 Mi pixels"},
        {"BM_VocSilence", "VOC, silence blocks to the sound's cap"},
        {"BM_LevWalls", "LEV, one sector, walls to the end"},
        {"BM_ObjectsLogic", "O, objects each with logic"},
        {"BM_GobCrowdedNames", "GOB, directory and name table, names crowding an unkeyed hash"},
    };
    std::vector<Row> rows;
    for (const auto& d : decoders) {
        const std::string what = std::string(d.what) + ": a byte at 4 MiB / at 64 or 256 KiB";
        try {
            // Returns the time of one run and the time a byte. The divisor is the byte count the
            // benchmark reported, not the size in its name, since the made file need not have
            // exactly that size.
            auto at = [&](long size) {
                const std::string name = std::string(d.name) + "/" + std::to_string(size);
                const double t = json_median(json, name);
                return std::pair<double, double>{t, t / json_field(json, name, "bytes")};
            };
            const auto small = at(64L << 10), medium = at(256L << 10), large = at(4L << 20);
            // Taking the lower of the two small sizes keeps one slow reading from hiding growth at
            // 4 MiB. With 2.0 and 1.8 ns a byte below and 2.7 ns at 4 MiB, the ratio is 2.7 / 1.8
            // = 1.50.
            const auto& base = small.second < medium.second ? small : medium;
            const double r = large.second / base.second;
            // Work that grows in step with the size gives about 1. Work that grows with its square
            // takes 64 times as long a byte at 4 MiB as at 64 KiB, far beyond the limit. The table
            // shows whole run times, so the figure is not their quotient.
            rows.push_back({what, ms(large.first), ms(base.first), number(r, "%.2f"), "<= 2.00",
                            r <= 2 ? "met" : "MISSED", peak, ""});
        } catch (const std::exception& e) {
            // A decoder without a result gets a FAILED row of its own and the others are still
            // shown.
            rows.push_back(failed(what, e));
        }
    }
    rows.push_back(time_row("levmap redraw, one sector of 400,000 walls round a circle",
                            json_median(json, "BM_LevmapRedraw/0"), 50, peak));
    const double comb = json_median(json, "BM_LevmapRedraw/1");
    // Has no limit, so the row is built by hand with an empty verdict.
    rows.push_back({"levmap redraw, a comb of 400,000 walls each crossing every line", ms(comb), "",
                    ms(comb), "(no mark)", "", peak, ""});
    return rows;
}

// An X server of the bench's own (Xvfb, 1400 x 1100) while it lives;
// display() is empty when none could be started.
class XServer {
  public:
    XServer() {
        // The server reports its display number through this pipe. The write end has to survive
        // the exec, so it must not be made close-on-exec.
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        // In the child: exec replaces the process. If that fails, _exit leaves at once, without
        // running destructors or flushing stdio buffers copied from the bench.
        if (pid_ == 0) {
            ::close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                    "1400x1100x24", "-nolisten", "tcp", "-r", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Reads the number digit by digit up to the newline, which waits until the server has
        // chosen its display. The parent has closed its own write end, so a server that dies first
        // gives an end of file here instead of an endless wait.
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number_ += c;
        ::close(fds[0]);
    }
    // Ends the server and reaps it. Nothing is signalled when the fork failed: pid_ is then -1,
    // and kill with -1 would reach every process the user may signal.
    ~XServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would hold the same process number, and its destructor would end the server while the
    // first object still uses it.
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // For the number 99 this is ":99", the form that DISPLAY takes.
    std::string display() const { return number_.empty() ? "" : ":" + number_; }

  private:
    pid_t pid_ = -1;
    std::string number_;
};

// A frame presented in BRELK's window at 1400 x 1100 (640 x 480 at scale 2).
std::vector<Row> bench_window(const Options& o, const fs::path& tmp) {
    // Must live until both benchmark programs below have ended, as its destructor stops the server
    // that they draw on.
    XServer x;
    if (x.display().empty()) throw std::runtime_error("no X server (Xvfb) could be started");
    // DISPLAY points at the private server. XAUTHORITY is removed because it describes access to
    // the user's own display, not to this one.
    auto [json, peak] = run_benchmarks(
        o, tmp, "bench_window",
        {{"BRELK_VIDEO", "window"}, {"DISPLAY", x.display()}, {"XAUTHORITY", std::nullopt}});
    std::vector<Row> rows = {time_row("window present, 640 x 480 into 1400 x 1100",
                                      json_median(json, "BM_WindowPresent"), 2.0, peak)};
    // The window's wait wakes for the display's events, not at the end of a slice.
    auto [keys, keys_peak] = run_benchmarks(
        o, tmp, "bench_keys",
        {{"BRELK_VIDEO", "window"}, {"DISPLAY", x.display()}, {"XAUTHORITY", std::nullopt}});
    rows.push_back(time_row("a key typed into the window, to the viewer running in it",
                            json_median(keys, "BM_KeyIntoAViewer"), 1.0, keys_peak));
    return rows;
}

// ---- Sounds, music and 3D objects -------------------------------------------------

// A 60 s, 44100 Hz stereo WAV into a VOC: wav2voc against libsamplerate's
// own conversion of the same samples to the same rate (the rate nearest
// 11025 Hz a sound block states); sox, whose default resampler is faster and
// coarser, printed beside it.
std::vector<Row> bench_sound(const Options& o, const fs::path& tmp) {
    const fs::path dir = tmp / "sound";
    fs::create_directories(dir);
    // Two sines of different pitch, one for each channel, so that mixing stereo down to mono is
    // real work.
    if (run(side({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "in.wav", "synth",
                  "60", "sine", "440", "sine", "660"},
                 dir)
                .spawn)
            .status != 0)
        throw std::runtime_error("sox cannot make the 60 s WAV");
    Side ours = side({(o.build / "bin" / "wav2voc").string(), "in.wav", "OUT.VOC"}, dir);
    ours.prepare = [&] { remove_path(dir / "OUT.VOC"); };
    // 10989 follows from the VOC rate byte, which stands for 1000000 / (256 - byte). The byte 165
    // gives 1000000 / 91 = 10989 Hz, 36 from 11025, while 166 gives 11111 Hz, which is 86 away.
    Side lib =
        side({(o.build / "bench" / "bench_resample").string(), "in.wav", "lib.raw", "10989"}, dir);
    lib.prepare = [&] { remove_path(dir / "lib.raw"); };
    Side sox = side({"/usr/bin/sox", "in.wav", "-c", "1", "-r", "10989", "-b", "8", "-e",
                     "unsigned", "sox.voc"},
                    dir);
    sox.prepare = [&] { remove_path(dir / "sox.voc"); };
    auto r = rounds(o.runs, {&ours, &lib, &sox});
    // The same samples on both sides: the VOC's 26-byte header and block
    // header, then the converted sound.
    if (fs::file_size(dir / "OUT.VOC") != fs::file_size(dir / "lib.raw") + 26 + 6 + 1)
        throw std::runtime_error("wav2voc and libsamplerate made sounds of other lengths");
    remove_path(dir);
    const std::string what = "wav2voc, 60 s 44100 Hz stereo WAV / ";
    return {ratio_row(what + "libsamplerate's best, one call", r[0], r[1], 1.2, Memory::Mark),
            printed_row(what + "sox (its default resampler)", r[0], r[2])};
}

// Appends the low n bytes of v, the most significant first, as MIDI files store their numbers:
// put_be(b, 480, 2) adds 0x01 and 0xE0.
void put_be(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A chunk is a tag of four characters, the length of the data in four bytes, and the data. The
// length leaves out these first 8 bytes. tag must have at least four characters, because that many
// are read.
std::vector<std::uint8_t> midi_chunk(const char* tag, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> b(tag, tag + 4);
    put_be(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Three minutes at 120 quarter notes a minute: a track of three-note chords
// on a piano and a track of drums, a quarter note each.
std::vector<std::uint8_t> three_minute_tune() {
    // The chord track starts with a program change to 0 on the first channel, the piano. Each MIDI
    // event is preceded by the ticks since the event before it.
    std::vector<std::uint8_t> chords = {0x00, 0xC0, 0x00}, drums;
    const int roots[4] = {48, 53, 55, 50};
    // No tempo is set, so the MIDI default of 120 quarter notes a minute holds: 360 quarters last
    // 180 seconds. The root changes every four quarters.
    for (int q = 0; q < 360; ++q) {
        const int root = roots[(q / 4) % 4];
        for (int k : {0, 4, 7})
            chords.insert(chords.end(), {0x00, 0x90, static_cast<std::uint8_t>(root + k), 90});
        // 0x83 0x60 is a delta time in groups of 7 bits: 3 * 128 + 96 = 480 ticks, one quarter
        // note. It stands before the first note-off alone; the other two notes of the chord end at
        // the same moment, with a delta of 0.
        chords.insert(chords.end(), {0x83, 0x60, 0x80, static_cast<std::uint8_t>(root), 0});
        for (int k : {4, 7})
            chords.insert(chords.end(), {0x00, 0x80, static_cast<std::uint8_t>(root + k), 0});
        // 0x99 and 0x89 are note on and off on the tenth channel, which General MIDI keeps for
        // percussion. Notes 36 and 38, bass drum and snare, alternate.
        drums.insert(drums.end(),
                     {0x00, 0x99, static_cast<std::uint8_t>(q % 2 ? 38 : 36), 100, 0x83, 0x60, 0x89,
                      static_cast<std::uint8_t>(q % 2 ? 38 : 36), 0});
    }
    // Each track must end with the end-of-track event FF 2F 00. It has to be added before
    // midi_chunk counts the bytes.
    for (auto* t : {&chords, &drums}) t->insert(t->end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> head;
    // The header's three numbers are format 1 (tracks played together), two tracks, and 480 ticks
    // a quarter note, which the delta times above rely on.
    put_be(head, 1, 2), put_be(head, 2, 2), put_be(head, 480, 2);
    std::vector<std::uint8_t> midi = midi_chunk("MThd", head);
    for (auto* t : {&chords, &drums}) {
        const auto c = midi_chunk("MTrk", *t);
        midi.insert(midi.end(), c.begin(), c.end());
    }
    return midi;
}

// gmdplay's render of a three-minute tune into a WAV against FluidSynth's
// own render of the same MIDI file with the same SoundFont.
std::vector<Row> bench_music(const Options& o, const fs::path& tmp) {
    const std::string font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    // Tested first so that the failed row names the missing program or font, not a failed run.
    if (!fs::exists(font) || !fs::exists("/usr/bin/fluidsynth"))
        throw std::runtime_error("no fluidsynth or " + font);
    const fs::path dir = tmp / "music";
    fs::create_directories(dir);
    const std::vector<std::uint8_t> midi = three_minute_tune();
    write_file(dir / "tune.mid", midi);
    std::vector<std::uint8_t> pg = {0, 1, 2, 3};
    // A GMD wraps the MIDI file: an outer MIDI chunk holds a small MDpg chunk and then the
    // unchanged tune, so both programs render the same notes. The outer length is counted by
    // midi_chunk and therefore includes both parts.
    std::vector<std::uint8_t> inner = midi_chunk("MDpg", pg);
    inner.insert(inner.end(), midi.begin(), midi.end());
    write_file(dir / "TUNE.GMD", midi_chunk("MIDI", inner));
    Side ours =
        side({(o.build / "bin" / "gmdplay").string(), "--wav", "ours.wav", "TUNE.GMD"}, dir);
    ours.prepare = [&] { remove_path(dir / "ours.wav"); };
    Side fluid = side({"/usr/bin/fluidsynth", "-n", "-i", "-q", "-r", "44100", "-F", "fluid.wav",
                       font, "tune.mid"},
                      dir);
    fluid.prepare = [&] { remove_path(dir / "fluid.wav"); };
    auto r = rounds(o.runs, {&ours, &fluid});
    // Compares lengths, not samples. Equal lengths show that neither side rendered a shorter tune.
    if (fs::file_size(dir / "ours.wav") != fs::file_size(dir / "fluid.wav"))
        throw std::runtime_error("gmdplay and fluidsynth rendered WAVs of other lengths");
    remove_path(dir);
    return {
        ratio_row("gmdplay --wav, a 3-minute tune / fluidsynth -F", r[0], r[1], 1.1, Memory::Mark)};
}

// A sphere of 50 bands of 100 quads as a 3DO, and a level of 40 x 50 square
// rooms, each joined to its neighbours.
std::string sphere_3do() {
    // The counts in this header must fit the loops below: 51 rings of 100 points are 5100
    // vertices, and 50 bands of 100 quads are 5000 polygons.
    std::string s =
        "3DO 1.2\n3DONAME SPHERE\nOBJECTS 1\nVERTICES 5100\nPOLYGONS 5000\n"
        "PALETTE SPHERE.PAL\nTEXTURES 0\nOBJECT \"BALL\"\nTEXTURE -1\nVERTICES 5100\n";
    const double pi = 3.14159265358979323846;
    char line[128];
    for (int b = 0, i = 0; b <= 50; ++b)
        for (int a = 0; a < 100; ++a, ++i) {
            // t runs from pole to pole and p around the axis. The first and last ring have radius
            // 0, so their 100 points coincide, which keeps the numbering regular: point a of ring
            // b is b * 100 + a.
            const double t = pi * b / 50, p = 2 * pi * a / 100;
            std::snprintf(line, sizeof line, " %d: %.4f %.4f %.4f\n", i,
                          40 * std::sin(t) * std::cos(p), 40 * std::cos(t),
                          40 * std::sin(t) * std::sin(p));
            s += line;
        }
    s += "TRIANGLES 0\nQUADS 5000\n";
    for (int b = 0, i = 0; b < 50; ++b)
        for (int a = 0; a < 100; ++a, ++i) {
            // The remainder closes the ring: quad 99 of band 0 joins the points 99, 0, 100 and
            // 199. The last number is the colour, which varies from quad to quad.
            std::snprintf(line, sizeof line, " %d: %d %d %d %d %d FLAT\n", i, b * 100 + a,
                          b * 100 + (a + 1) % 100, (b + 1) * 100 + (a + 1) % 100, (b + 1) * 100 + a,
                          16 + (a + b) % 200);
            s += line;
        }
    return s;
}

std::string grid_lev() {
    const int cols = 40, rows = 50;
    std::string s =
        "LEV 2.1\nLEVELNAME GRID\nPALETTE GRID.PAL\nTEXTURES 1\n TEXTURE: WALL.BM\n"
        "NUMSECTORS " +
        std::to_string(cols * rows) + "\n";
    char line[256];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Rooms are numbered row by row, so the neighbours are 1 away within a row and 40 away
            // between rows.
            const int n = r * cols + c;
            const double x = 32.0 * c, z = 32.0 * r;
            // Floor and ceiling heights vary with the number, from 0 to -4 and from -16 to -18.
            // Neighbouring rooms thus differ in height, while at least 12 units stay open between
            // floor and ceiling.
            std::snprintf(line, sizeof line,
                          "SECTOR %d\n NAME room%d\n FLOOR TEXTURE 0 0 0 4\n FLOOR ALTITUDE %d\n"
                          " CEILING TEXTURE 0 0 0 4\n CEILING ALTITUDE %d\n LAYER 0\n VERTICES 4\n",
                          n, n, -(n % 5), -16 - (n % 3));
            s += line;
            const double vx[4] = {x, x + 32, x + 32, x}, vz[4] = {z, z, z + 32, z + 32};
            for (int k = 0; k < 4; ++k) {
                std::snprintf(line, sizeof line, "  X: %.2f Z: %.2f\n", vx[k], vz[k]);
                s += line;
            }
            // South, east, north and west neighbours.
            const int adj[4] = {r > 0 ? n - cols : -1, c + 1 < cols ? n + 1 : -1,
                                r + 1 < rows ? n + cols : -1, c > 0 ? n - 1 : -1};
            s += " WALLS 4\n";
            for (int k = 0; k < 4; ++k) {
                // The mirror is the same wall seen from the other room: wall 1 (east) meets wall 3
                // (west) of the neighbour, hence (k + 2) % 4. An outer wall has -1 in adjoin,
                // mirror and walk alike.
                std::snprintf(line, sizeof line,
                              "  WALL LEFT: %d RIGHT: %d MID: 0 0 0 0 TOP: 0 0 0 0 BOT: 0 0 0 0 "
                              "SIGN: -1 0 0 ADJOIN: %d MIRROR: %d WALK: %d FLAGS: 0 0 0 LIGHT: 0\n",
                              k, (k + 1) % 4, adj[k], adj[k] < 0 ? -1 : (k + 2) % 4, adj[k]);
                s += line;
            }
        }
    return s;
}

// An exporter against reading its input and writing its outputs' bytes.
Row export_row(const Options& o, const fs::path& dir, const std::string& program,
               const std::string& input, const std::string& what) {
    // The sides write files of the same names, so each has its own directory below dir. input is
    // given relative to dir, which is the working directory of all the runs.
    fs::create_directories(dir / "ours");
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "bytes");
    const std::string bin = (o.build / "bin" / program).string();
    // The outputs once, untimed: the bytes the plain side writes.
    if (run(side({bin, input, "bytes/out.obj"}, dir).spawn).status != 0)
        throw std::runtime_error(program + " cannot export " + input);
    Side ours = side({bin, input, "ours/out.obj"}, dir);
    ours.prepare = [&] {
        remove_path(dir / "ours" / "out.obj"), remove_path(dir / "ours" / "out.mtl");
    };
    // Takes the input and then pairs of source and destination. It copies the finished outputs, so
    // it does the exporter's reading and writing without the conversion.
    Side plain = side({(o.build / "bench" / "bench_rw").string(), input, "bytes/out.obj",
                       "plain/out.obj", "bytes/out.mtl", "plain/out.mtl"},
                      dir);
    plain.prepare = [&] {
        remove_path(dir / "plain" / "out.obj"), remove_path(dir / "plain" / "out.mtl");
    };
    auto r = rounds(o.runs, {&ours, &plain});
    // The plain side's file is a copy of the untimed first export, so this compares the timed
    // export with the first one and shows that the output repeats.
    if (!same_bytes(dir / "ours" / "out.obj", dir / "plain" / "out.obj"))
        throw std::runtime_error(program + " wrote other bytes than the first time");
    return printed_row(what, r[0], r[1]);
}

std::vector<Row> bench_objects(const Options& o, const fs::path& tmp) {
    const fs::path dir = tmp / "objects";
    fs::create_directories(dir);
    write_text(dir / "SPHERE.3DO", sphere_3do());
    write_text(dir / "GRID.LEV", grid_lev());
    // The elements of a braced list are evaluated in order, so the two exports run one after the
    // other and do not disturb each other's times.
    std::vector<Row> rows = {
        export_row(o, dir / "3do", "3do2obj", "../SPHERE.3DO",
                   "3do2obj, 5,000 quads / reading and writing the same bytes"),
        export_row(o, dir / "lev", "lev2obj", "../GRID.LEV",
                   "lev2obj, 2,000 sectors / reading and writing the same bytes")};
    auto [json, peak] = run_benchmarks(o, tmp, "bench_objlook");
    rows.push_back(time_row("objlook redraw, 5,000 polygons filled and lit, 640 x 480",
                            json_median(json, "BM_ObjlookRedraw"), 16, peak));
    // The most objlook takes, each triangle's bounding box the whole screen:
    // a key's redraw within half a second.
    rows.push_back(time_row("objlook redraw, 32,768 thin triangles corner to corner, 640 x 480",
                            json_median(json, "BM_ObjlookSlivers"), 500, peak));
    remove_path(dir);
    return rows;
}

// The map editor on a level of 5,000 sectors and 50,000 walls (8 MiB with
// its comments), in-process; beside each, what it can be judged against: a
// plain read of the file, a plain copy of the model. And its open of a
// level of 75 x 75 rooms and 2,000 objects, from the files to the first map,
// beside a plain read of the three files.
std::vector<Row> bench_level(const Options& o, const fs::path& tmp) {
    auto [json, peak] = run_benchmarks(o, tmp, "bench_level");
    auto beside = [&](Row r, const std::string& theirs) {
        // time_row leaves the "against" cell empty. The text put there is for orientation; figure
        // and verdict still come from the time limit alone.
        r.theirs = theirs;
        return r;
    };
    const std::string read = ms(json_median(json, "BM_LevelFileRead")) + " (file read)";
    const std::string copy = ms(json_median(json, "BM_LevelCopy")) + " (model copy)";
    const std::string open_read = ms(json_median(json, "BM_LevmapOpenRead")) + " (files read)";
    return {
        beside(time_row("levmap open, 5.3 MB level of 5,625 sectors and 2,000 objects",
                        json_median(json, "BM_LevmapOpen"), 15, peak),
               open_read),
        beside(time_row("level open, 8 MiB LEV into the model", json_median(json, "BM_LevelOpen"),
                        300, peak),
               read),
        time_row("level map redraw, 5,000 sectors / 50,000 walls",
                 json_median(json, "BM_LevelRedraw"), 16, peak),
        time_row("level edit (a vertex moved) and redraw",
                 json_median(json, "BM_LevelEditAndRedraw"), 16, peak),
        beside(time_row("level undo or redo of a sector's deletion",
                        json_median(json, "BM_LevelUndoRedo") / 2, 16, peak),
               copy),
        beside(time_row("levcheck's read and checks of that level",
                        json_median(json, "BM_LevelCheck"), 200, peak),
               read),
    };
}

// An item is read by atoi, which gives 0 for an empty item or a word, so "1000,,8000" is refused.
// The sizes keep the order given, and the extractions run in that order.
std::vector<int> parse_sizes(const std::string& text) {
    std::vector<int> sizes;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        int n = std::atoi(item.c_str());
        if (n <= 0) throw std::runtime_error("--sizes wants counts such as 1000,4000");
        sizes.push_back(n);
    }
    return sizes;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not see the value as
        // an option.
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
        else if (a == "--sizes")
            o.sizes = parse_sizes(value());
        else if (a == "--quick") {
            // The options act in the order given, so a later one wins: --quick --runs 5 measures 5
            // rounds, --runs 5 --quick measures 3.
            o.runs = 3;
            o.sizes = {1000, 8000};
            o.big_entry = 64u << 20;
        } else if (a == "--keep")
            o.keep = true;
        else
            throw std::runtime_error("unknown argument " + a +
                                     " (--build DIR --source DIR [--runs N] [--quick] [--only "
                                     "NAME] [--sizes N,N,...] [--keep])");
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
    // Installed before the temporary directory exists, so there is no moment in which a signal
    // would end the program and leave the directory behind.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    // Must precede the first run that asks for the peak memory.
    bench::set_memory_launcher((o.build / "bench" / "bench_memory").string());
    std::vector<Row> rows;
    try {
        // Lives inside the try block, so the data is removed on leaving it, normally or by an
        // exception, and before the table is printed.
        TempRoot tmp;
        tmp.keep = o.keep;
        if (o.keep) std::fprintf(stderr, "keeping %s\n", tmp.path.c_str());
        // Runs one group unless --only names another. The measure call has to return before a row
        // is pushed, so a group that throws leaves one FAILED row and no partial results.
        auto step = [&](const std::string& what, const std::string& group, auto&& measure) {
            if (!o.only.empty() && o.only != group) return;
            std::fprintf(stderr, "measuring %s...\n", what.c_str());
            try {
                for (Row& r : measure()) rows.push_back(r);
            } catch (const std::exception& e) {
                // An interrupt may also have ended the child and so caused this very failure.
                // Checking here first reports it as an interrupt; the new exception leaves the
                // handler and reaches the outer catch.
                check_interrupt();
                rows.push_back(failed(what, e));
            }
            // Ends the bench after a group that finished in spite of the signal, before the next
            // one starts.
            check_interrupt();
        };
        step("start-up", "start", [&] { return bench_start(o, tmp.path); });
        step("textures", "textures", [&] { return bench_textures(o, tmp.path); });
        step("picture converters", "pictures", [&] { return bench_pictures(o, tmp.path); });
        step("pullfile", "pullfile", [&] { return bench_pullfile(o, tmp.path); });
        // The archive rows work on the tree of 64000 entries (or the largest below it).
        int archive_size = 0;
        // Sizes of 1000, 64000 and 100000 give 64000. If all are larger the value stays 0, which
        // matches no size, and the archive rows are left out.
        for (int n : o.sizes)
            if (n <= 64000) archive_size = std::max(archive_size, n);
        // Can differ from archive_size: with 100000 in the list, the memory verdict is on that
        // size and the archive rows are on 64000.
        const int largest = *std::max_element(o.sizes.begin(), o.sizes.end());
        for (int n : o.sizes)
            step("full extraction, " + std::to_string(n) + " entries", "extraction",
                 [&] { return bench_extraction(o, tmp.path, n, n == largest, n == archive_size); });
        step("menus and list picker", "screen", [&] { return bench_screen(o, tmp.path); });
        step("decoders and levmap", "decoders", [&] { return bench_decoders(o, tmp.path); });
        step("the window's present", "screen", [&] { return bench_window(o, tmp.path); });
        step("wav2voc", "media", [&] { return bench_sound(o, tmp.path); });
        step("gmdplay", "media", [&] { return bench_music(o, tmp.path); });
        step("3D objects", "media", [&] { return bench_objects(o, tmp.path); });

        step("the level editor", "level", [&] { return bench_level(o, tmp.path); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_table: %s\n", e.what());
        // After an interrupt no table is printed, so half a set of rows cannot be mistaken for a
        // full result.
        return 1;
    }
    print_table(rows, o);
    // Printed rows have empty verdicts and pass. The exit code is 0 when no limit was missed, 2
    // when a row missed one or failed, and 1 when the bench itself could not run to its end.
    bool all = true;
    for (const Row& r : rows)
        all = all && r.verdict != "MISSED" && r.peak_verdict != "MISSED" &&
              r.verdict.rfind("FAILED", 0) != 0;
    return all ? 0 : 2;
}
