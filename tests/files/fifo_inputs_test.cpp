// FIFOs and devices given to the programs as inputs: each is refused with
// the program's message for a missing or unreadable file, at once, instead
// of waiting for a writer that never comes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"
#include "tests/texture/bm_files.hpp"

namespace {

namespace fs = std::filesystem;

// All cases share one directory that is filled once and not reset between them, so an output
// written by any refused run would still be there for the checks at the end.
TEST(SpecialInputs, FifosAndDevicesAreRefusedAsMissingWithoutWaiting) {
    test::TempDir dir;
    const fs::path d = dir.path();
    test::write_file(d / "BRELK.INI",
                     "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n[DEFAULT-PAL]\n.PAL=T\n");
    test::write_bytes(d / "T.PAL", bmtest::palette([](int i) {
                          return std::tuple{i % 64, i % 64, i % 64};
                      }));
    test::write_bytes(d / "IN.BM", bmtest::simple_bm(2, 2, {1, 2, 3, 4}));
    // A real texout run makes IN.BMP, so texin's palette case has a readable picture and can fail
    // only on TO-FIFO.
    ASSERT_EQ(
        test::run({test::program("texout"), "IN.BM", "T.PAL", "IN.BMP"}, {.cwd = d}).exit_code, 0);
    test::write_gob(d / "IN.GOB", {{"A.BIN", {1, 2, 3}}});
    // Opening a FIFO for reading normally blocks until a writer opens it. The assertion matters:
    // if no FIFO were made, the name would be missing, and the same message would pass for the
    // wrong reason.
    ASSERT_EQ(::mkfifo((d / "FIFO").c_str(), 0600), 0);
    // The links check that the refusal looks at what a name leads to, not at the link itself.
    // /dev/zero opens at once but has no end, so reading it through would never finish.
    fs::create_symlink(d / "FIFO", d / "TO-FIFO");
    fs::create_symlink("/dev/zero", d / "TO-ZERO");
    // mkfifo makes no parent directories, so gobdata has to exist first.
    fs::create_directories(d / "gobdata");
    ASSERT_EQ(::mkfifo((d / "gobdata" / "X.GOM").c_str(), 0600), 0);

    struct Case {
        std::vector<std::string> args;  // after the program's name
        int code;
        // Text to be found anywhere in the output, not the whole of it.
        std::string says;
    };
    struct Program {
        std::string name;
        // The same refusal has a different code in different programs: 30 in texlook, 20 in texout
        // and texin, 2 in the others.
        std::vector<Case> cases;
    } programs[] = {
        {"texlook",
         {{{"FIFO"}, 30, "FIFO doesn't exist!"},
          {{"/dev/zero"}, 30, "/dev/zero doesn't exist!"},
          {{"TO-ZERO"}, 30, "TO-ZERO doesn't exist!"},
          {{"IN.BM", "TO-FIFO"}, 30, "TO-FIFO doesn't exist!"}}},
        {"texout",
         {{{"FIFO", "T.PAL", "OUT.BMP"}, 20, "FIFO doesn't exist!"},
          {{"TO-ZERO", "T.PAL", "OUT.BMP"}, 20, "TO-ZERO doesn't exist!"},
          {{"IN.BM", "TO-FIFO", "OUT.BMP"}, 20, "TO-FIFO doesn't exist!"}}},
        {"texin",
         {{{"FIFO", "T.PAL", "OUT.BM"}, 20, "FIFO doesn't exist!"},
          {{"/dev/zero", "T.PAL", "OUT.BM"}, 20, "/dev/zero doesn't exist!"},
          {{"IN.BMP", "TO-FIFO", "OUT.BM"}, 20, "TO-FIFO doesn't exist!"}}},
        {"lvlnames",
         {{{"FIFO"}, 2, "lvlnames: cannot open FIFO"},
          {{"TO-ZERO"}, 2, "lvlnames: cannot open TO-ZERO"}}},
        {"pullfile",
         {{{"FIFO", "A.BIN"}, 2, "pullfile: cannot open FIFO"},
          {{"TO-ZERO", "A.BIN"}, 2, "pullfile: cannot open TO-ZERO"}}},
        {"arclist", {{{"FIFO", "/r"}, 2, "FIFO"}}},
        {"arcbuild", {{{"gobdata/X.GOM"}, 2, "X.GOM"}}},
    };
    for (const auto& p : programs)
        for (const auto& c : p.cases) {
            // args[0] is read unchecked, so a case needs at least one argument; the second is
            // added only where there is one, as in "texlook IN.BM TO-FIFO".
            SCOPED_TRACE(p.name + " " + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
            std::vector<std::string> argv = {test::program(p.name).string()};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            test::RunOptions options{
                .cwd = d,
                .env = {{"BRELK_KEYS", "x"}, {"BRELK_KEYS_FILE", std::nullopt}},
                .timeout_s = 20};  // only a guard against a hang
            auto r = test::run(argv, options);
            EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
            // Both streams are joined, so the message may come on either one.
            EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        }
    EXPECT_FALSE(fs::exists(d / "OUT.BMP"));
    EXPECT_FALSE(fs::exists(d / "OUT.BM"));
    EXPECT_FALSE(fs::exists(d / "A.BIN"));
}

TEST(SpecialInputs, AFifoAtAnOutputIsReplacedNotWrittenInto) {
    test::TempDir dir;
    const fs::path d = dir.path();
    test::write_bytes(d / "T.PAL", bmtest::palette([](int i) {
                          return std::tuple{i % 64, i % 64, i % 64};
                      }));
    test::write_bytes(d / "IN.BM", bmtest::simple_bm(2, 2, {1, 2, 3, 4}));
    // Opening this FIFO for writing would block too, as nothing reads it; the time limit below
    // turns such a hang into a failure.
    ASSERT_EQ(::mkfifo((d / "OUT.BMP").c_str(), 0600), 0);
    auto r = test::run({test::program("texout"), "IN.BM", "T.PAL", "OUT.BMP"},
                       {.cwd = d, .timeout_s = 20});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // A FIFO is not a regular file, so this holds only if the name now belongs to a new file.
    EXPECT_TRUE(fs::is_regular_file(d / "OUT.BMP"));
    EXPECT_EQ(test::read_file(d / "OUT.BMP").substr(0, 2), "BM");
}

}  // namespace
