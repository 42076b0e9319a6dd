// Writers killed at any moment, or stopped by a full disk: the file they
// write is always the old one or the whole new one, and the next run leaves
// no temporary file behind.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"
#include "tests/support/traced.hpp"
#include "tests/texture/bm_files.hpp"

namespace {

namespace fs = std::filesystem;

// One writer: how to lay out its directory (with the old outputs), the
// command that writes, and the outputs it replaces.
struct Writer {
    // The key that writer_named looks up, and the test parameter in the list at the end of the
    // file. The two must agree.
    std::string name;
    std::function<void(const fs::path& dir)> setup;
    std::vector<std::string> argv;  // argv[0] a program path; "@" a path in the directory
    // Paths relative to the directory. contents uses them as the keys of its maps.
    std::vector<std::string> outputs;
};

const std::string kIni = "[TEXOUT-RGB]\nR=1\nG=1\nB=1\n";

// The same size and seed give the same bytes each time, so every directory that a setup lays out
// holds equal inputs, and outputs of different runs can be compared byte for byte.
bmtest::Bytes pattern_bytes(std::size_t n, unsigned seed) {
    bmtest::Bytes b(n);
    std::mt19937 gen(seed);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

void common(const fs::path& dir) {
    test::write_file(dir / "BRELK.INI", kIni);
    // The components stay within 0 to 63: entry 70 is 6, 18, 57.
    test::write_bytes(dir / "T.PAL", bmtest::palette([](int i) {
                          return std::tuple{i % 64, (i * 3) % 64, 63 - i % 64};
                      }));
}

// A new entry must keep three rules. Its setup writes an old version of each output that differs
// from the new one, which whole_run checks; the new output is larger than the 512 bytes of the
// full disk test; and its name is added to the list at the end of the file, or no test runs it.
std::vector<Writer> writers() {
    // The setups that use these pixels capture them by value, because they are called after this
    // function has returned.
    const bmtest::Bytes pixels = pattern_bytes(64 * 48, 1);
    return {
        {"texout",
         [=](const fs::path& d) {
             common(d);
             test::write_bytes(d / "IN.BM", bmtest::simple_bm(64, 48, pixels));
             test::write_file(d / "OUT.BMP", "the old picture");
         },
         {test::program("texout"), "IN.BM", "T.PAL", "OUT.BMP"},
         {"OUT.BMP"}},
        {"texin",
         [=](const fs::path& d) {
             common(d);
             test::write_bytes(d / "IN.BM", bmtest::simple_bm(64, 48, pixels));
             // The picture that texin reads is made here by texout, in a run of its own that is
             // neither traced nor limited in file size.
             test::run({test::program("texout"), "IN.BM", "T.PAL", "IN.BMP"}, {.cwd = d});
             test::write_file(d / "OUT.BM", "the old texture");
         },
         {test::program("texin"), "IN.BMP", "T.PAL", "OUT.BM"},
         {"OUT.BM"}},
        {"pullfile",
         [](const fs::path& d) {
             // The sizes lie on both sides of the 512-byte limit in the full disk test: A.BIN
             // cannot be written whole there, B.BIN can.
             test::write_gob(d / "IN.GOB", {{"A.BIN", pattern_bytes(70000, 2)},
                                            {"B.BIN", pattern_bytes(300, 3)}});
             test::write_file(d / "A.BIN", "old a");
             test::write_file(d / "B.BIN", "old b");
         },
         {test::program("pullfile"), "IN.GOB", "A.BIN", "B.BIN"},
         {"A.BIN", "B.BIN"}},
        {"arcbuild",
         [](const fs::path& d) {
             test::write_file(d / "gobdata" / "X.GOM", "ONE.BIN\nTWO.BIN\n");
             test::write_bytes(d / "gobdata" / "X.GOX" / "ONE.BIN", pattern_bytes(50000, 4));
             test::write_bytes(d / "gobdata" / "X.GOX" / "TWO.BIN", pattern_bytes(900, 5));
             test::write_file(d / "gobdata" / "X.GOB", "the old archive");
         },
         {test::program("arcbuild"), "@gobdata/X.GOM"},
         {"gobdata/X.GOB"}},
        {"bundler",
         [](const fs::path& d) {
             test::write_bytes(d / "in" / "ONE.BIN", pattern_bytes(50000, 6));
             test::write_bytes(d / "in" / "TWO.BIN", pattern_bytes(900, 7));
             test::write_file(d / "OUT.GOB", "the old archive");
         },
         {test::program("bundler"), "@in", "@OUT.GOB"},
         {"OUT.GOB"}},
        {"settings",
         [](const fs::path& d) {
             // The 400 lines bring the file to 5504 bytes, so that rewriting it for one short
             // value still goes past the 512-byte limit.
             std::string ini = "[SEC]\nKEY=old\n";
             for (int i = 0; i < 400; ++i) ini += "LINE" + std::to_string(i) + "=value\n";
             test::write_file(d / "BRELK.INI", ini);
         },
         {INIWRITE, "@BRELK.INI", "SEC", "KEY", "new"},
         {"BRELK.INI"}},
    };
}

std::vector<std::string> command(const Writer& w, const fs::path& dir) {
    std::vector<std::string> argv;
    // With the directory /tmp/d, "@in" becomes "/tmp/d/in". Other arguments pass unchanged, and
    // bare file names are found because options_in makes the directory the working one.
    for (const std::string& a : w.argv)
        argv.push_back(a[0] == '@' ? (dir / a.substr(1)).string() : a);
    return argv;
}

// The run that counts system calls and the runs that are killed both take these options, since
// call number k must mean the same point in each.
test::RunOptions options_in(const fs::path& dir) {
    return {.cwd = dir, .env = {{"BRELK_KEYS", ""}, {"BRELK_KEYS_FILE", std::nullopt}}};
}

std::map<std::string, std::string> contents(const Writer& w, const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const std::string& o : w.outputs) m[o] = test::read_file(dir / o);
    return m;
}

// The writer's temporary files anywhere below dir.
std::vector<std::string> temporaries(const fs::path& dir) {
    // The search goes into subdirectories because arcbuild's output lies in gobdata, not in the
    // directory itself.
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".brelk-tmp") != std::string::npos)
            found.push_back(e.path());
    return found;
}

struct Outcomes {
    // Both maps have the writer's outputs as keys, so a lookup by any output name succeeds in
    // either.
    std::map<std::string, std::string> before, after;
};

// The outputs before and after a whole run.
Outcomes whole_run(const Writer& w) {
    test::TempDir dir;
    w.setup(dir.path());
    Outcomes o;
    o.before = contents(w, dir.path());
    auto r = test::run(command(w, dir.path()), options_in(dir.path()));
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. After
    // a failure the run goes on with whatever outputs there are.
    EXPECT_EQ(r.exit_code, 0) << w.name << r.out << r.err;
    o.after = contents(w, dir.path());
    // Were an output the same before and after, the tests could not tell a run that replaced it
    // from one that did nothing.
    for (const auto& [name, data] : o.after) EXPECT_NE(data, o.before[name]) << name;
    return o;
}

Writer writer_named(const std::string& name) {
    // The list lives until the loop ends, and the writer is returned as a copy. An unknown name
    // throws, which gtest reports as a failed test.
    for (Writer& w : writers())
        if (w.name == name) return w;
    throw std::runtime_error("no writer " + name);
}

class TornWrites : public testing::TestWithParam<std::string> {};

TEST_P(TornWrites, AKillAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
    // The generator's numbers are fixed by the standard, but how the distribution maps them to a
    // range is up to the library, so the moments repeat for the same library and the same total.
    std::mt19937 moments(20261221);  // fixed: a failing moment fails again
    {
        const Writer w = writer_named(GetParam());
        const Outcomes whole = whole_run(w);
        long total = 0;
        {
            // An uninterrupted run in a directory of its own gives the number of system calls to
            // choose from. What setup runs is not counted.
            test::TempDir dir;
            w.setup(dir.path());
            total = test::run_traced(command(w, dir.path()), options_in(dir.path())).syscalls;
        }
        ASSERT_GT(total, 10);
        std::uniform_int_distribution<long> pick(1, total);
        // With a total of 500, calls 492 to 500 go in first, nine moments, and 31 more are drawn.
        // A draw that is already in the set adds nothing, and the loop draws again.
        std::set<long> at;
        // The last moments (the rename and the exit) always, the rest drawn.
        for (long k = std::max(1L, total - 8); k <= total; ++k) at.insert(k);
        while (at.size() < 40) at.insert(pick(moments));
        for (long k : at) {
            SCOPED_TRACE("killed at system call " + std::to_string(k) + " of " +
                         std::to_string(total));
            // A new directory for each moment, so that no killed run starts from what an earlier
            // one left.
            test::TempDir dir;
            w.setup(dir.path());
            test::run_traced(command(w, dir.path()), options_in(dir.path()), k);
            // Each output is judged alone: pullfile may be killed with A.BIN new and B.BIN still
            // old.
            for (const auto& [name, data] : contents(w, dir.path()))
                EXPECT_TRUE(data == whole.before.at(name) || data == whole.after.at(name))
                    << name << " is torn: " << data.size() << " bytes";
            // The next run finishes the job and leaves nothing behind.
            auto r = test::run(command(w, dir.path()), options_in(dir.path()));
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            // Whether the kill left old or new outputs, the second run must reach the same end as
            // an undisturbed one. EXPECT_TRUE keeps the files' bytes out of the failure message.
            EXPECT_TRUE(contents(w, dir.path()) == whole.after);
            EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
        }
    }
}

TEST_P(TornWrites, AFullDiskLeavesTheOldFileAndNoTemporary) {
    {
        const Writer w = writer_named(GetParam());
        test::TempDir dir;
        w.setup(dir.path());
        const auto before = contents(w, dir.path());
        test::RunOptions options = options_in(dir.path());
        // Set only after setup, whose inputs may be larger than this.
        options.file_size_limit = 512;  // every new output is larger
        auto r = test::run(command(w, dir.path()), options);
        EXPECT_NE(r.exit_code, 0) << r.out << r.err;
        // pullfile's small entry fits: only the large one must stay old.
        auto after = contents(w, dir.path());
        // B.BIN has 300 bytes and may be old or new here, so nothing is asked of it.
        if (w.name == "pullfile") {
            EXPECT_EQ(after["A.BIN"], before.at("A.BIN"));
        } else {
            EXPECT_TRUE(after == before);
        }
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    }
}

// An 8-bit BMP of w x h pixels whose rows differ with seed.
bmtest::Bytes large_bmp(int w, int h, unsigned seed) {
    // The rows are written without padding, while the BMP format fills each to a multiple of four
    // bytes, so w must be such a multiple, as 4096 and 1024 are.
    bmtest::Bytes b;
    // Low byte first, and u32 puts the low half first: the offset 1078, 0x436, becomes 36 04 00
    // 00.
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    const unsigned pixels = static_cast<unsigned>(w) * static_cast<unsigned>(h);
    // The file header, the info header and 256 palette entries of four bytes each come before the
    // pixels.
    const unsigned offset = 14 + 40 + 1024;
    b.push_back('B');
    b.push_back('M');
    u32(offset + pixels), u32(0), u32(offset);
    u32(40), u32(static_cast<unsigned>(w)), u32(static_cast<unsigned>(h));
    u16(1), u16(8), u32(0), u32(pixels), u32(2835), u32(2835), u32(256), u32(256);
    for (int i = 0; i < 256; ++i)
        for (int c : {i, (i * 3) % 256, 255 - i, 0}) b.push_back(static_cast<std::uint8_t>(c));
    // The low byte of the sum is kept. With seed 3, row 1 starts at 3 and row 2 at 6, and its
    // pixel 255 in row 1 is 258 - 256 = 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.push_back(static_cast<std::uint8_t>(x + y * seed));
    return b;
}

// Whether dir holds a temporary file of the writer.
bool writing_in(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".brelk-tmp") != std::string::npos) return true;
    return false;
}

// Two texin runs on one output, the second started while the first writes
// and killed at many moments: the output is always one whole texture, never
// a piece of the other's, and the first run's success is true.
TEST(TwoWriters, OneKilledAtAnyMomentNeverTearsTheOther) {
    test::TempDir dir;
    common(dir.path());
    test::write_bytes(dir / "A.BMP", large_bmp(4096, 4096, 3));  // long to write
    test::write_bytes(dir / "B.BMP", large_bmp(1024, 1024, 5));
    const auto texin = [&](const char* in, const char* out) {
        return std::vector<std::string>{test::program("texin"), in, "T.PAL", out};
    };
    // Each input is converted alone to a name of its own first. These two textures are the only
    // contents accepted later for OUT.BM.
    ASSERT_EQ(test::run(texin("A.BMP", "A.BM"), options_in(dir.path())).exit_code, 0);
    ASSERT_EQ(test::run(texin("B.BMP", "B.BM"), options_in(dir.path())).exit_code, 0);
    const std::string a = test::read_file(dir / "A.BM"), b = test::read_file(dir / "B.BM");
    const long total = test::run_traced(texin("B.BMP", "OUT.BM"), options_in(dir.path())).syscalls;
    ASSERT_GT(total, 10);
    std::mt19937 moments(20270103);
    std::uniform_int_distribution<long> pick(1, total);
    std::set<long> at;
    for (long k = std::max(1L, total - 8); k <= total; ++k) at.insert(k);
    while (at.size() < 30) at.insert(pick(moments));
    int overlapped = 0;
    for (long k : at) {
        SCOPED_TRACE("the second killed at system call " + std::to_string(k) + " of " +
                     std::to_string(total));
        // This text must be gone at the end of the round: the first run has to succeed, so finding
        // it still there fails the check of OUT.BM.
        test::write_file(dir / "OUT.BM", "the old texture");
        // The first runs traced too, so that its writing lasts (the leak
        // check of a sanitized build cannot run under a tracer).
        std::atomic<bool> first_done{false};
        // A plain int will do, as it is read only after the join. first_done is read while the
        // thread still runs and so has to be atomic.
        int first_exit = -1;
        test::RunOptions traced = options_in(dir.path());
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Added behind the caller's own settings, which stay in force. The first run needs it
        // because its exit code is checked; those of the killed runs are not.
        traced.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
        // The thread uses this round's locals by reference, so it must be joined before the round
        // ends. An ASSERT between here and the join could return early and destroy a running
        // thread, which ends the whole program.
        std::thread first([&] {
            first_exit = test::run_traced(texin("A.BMP", "OUT.BM"), traced).exit_code;
            first_done = true;
        });
        // Waits in steps of a millisecond, 5000 at most, for the first run's temporary file. A
        // first run that ends early stops the wait too.
        for (int i = 0; i < 5000 && !writing_in(dir.path()) && !first_done; ++i) ::usleep(1000);
        test::run_traced(texin("B.BMP", "OUT.BM"), options_in(dir.path()), k);
        // Counts the rounds in which the first run was still going after the second had ended. One
        // such round is enough for the check after the loop.
        if (!first_done) ++overlapped;
        first.join();
        EXPECT_EQ(first_exit, 0);
        const std::string out = test::read_file(dir / "OUT.BM");
        // Either texture may be the last one put in place, so both are right; a mixture or a part
        // is not.
        EXPECT_TRUE(out == a || out == b) << "OUT.BM is torn: " << out.size() << " bytes";
    }
    EXPECT_GT(overlapped, 0) << "the second run never ran while the first wrote";
    // What the killed runs left goes at the next write of the name.
    ASSERT_EQ(test::run(texin("A.BMP", "OUT.BM"), options_in(dir.path())).exit_code, 0);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().find(".brelk-tmp") != std::string::npos)
            left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{});
}

// The names become part of the test names, where gtest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writers, TornWrites,
                         testing::Values("texout", "texin", "pullfile", "arcbuild", "bundler",
                                         "settings"),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
