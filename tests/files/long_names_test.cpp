// Names longer than the buffers the programs keep them in: refused with a
// message, never cut into the name of another file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.hpp"
#include "tests/texture/bm_files.hpp"

namespace {

namespace fs = std::filesystem;

TEST(LongNames, RefusedWithAMessageInsteadOfCut) {
    test::TempDir dir;
    const fs::path d = dir.path();
    const std::string ini = "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n[DEFAULT-PAL]\n.PAL=T\n";
    test::write_file(d / "BRELK.INI", ini);
    test::write_bytes(d / "T.PAL", bmtest::palette([](int i) {
                          return std::tuple{i % 64, i % 64, i % 64};
                      }));
    // Inputs whose names just fit, and ones a character longer whose cut
    // names are files too.
    const std::string bm126 = std::string(123, 'b') + ".BM", bm127 = bm126 + "X";
    const std::string bmp126 = std::string(122, 'p') + ".BMP", bmp127 = bmp126 + "X";
    const std::string pal99 = std::string(95, 'c') + ".PAL", pal100 = pal99 + "X";
    for (const std::string& bm : {bm126, bm127})
        test::write_bytes(d / bm, bmtest::simple_bm(2, 2, {1, 2, 3, 4}));
    fs::copy_file(d / "T.PAL", d / pal99);
    fs::copy_file(d / "T.PAL", d / pal100);
    fs::copy_file(d / bm126, d / "IN.BM");
    ASSERT_EQ(
        test::run({test::program("texout"), "IN.BM", "T.PAL", "IN.BMP"}, {.cwd = d}).exit_code, 0);
    fs::copy_file(d / "IN.BMP", d / bmp126);
    fs::copy_file(d / "IN.BMP", d / bmp127);

    struct Case {
        std::string program;
        std::vector<std::string> args;
        int code;
        std::string says;
    } cases[] = {
        {"texlook", {bm126}, 0, ""},
        {"texlook", {bm127}, 20, bm127 + " is longer than 126 characters, nothing done\n"},
        {"texlook", {bm126, pal99}, 0, ""},
        {"texlook", {bm126, pal100}, 20, pal100 + " is longer than 99 characters, nothing done\n"},
        {"texin", {bmp126, "T.PAL", "OUT.BM"}, 0, ""},
        {"texin",
         {bmp127, "T.PAL", "OUT.BM"},
         10,
         bmp127 + " is longer than 126 characters, nothing done\n"},
        {"texin",
         {"IN.BMP", "T.PAL", bm127 + "Y"},
         10,
         bm127 + "Y is longer than 126 characters, nothing done\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args.back());
        std::vector<std::string> argv = {test::program(c.program).string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = test::run(argv, {.cwd = d, .env = {{"BRELK_KEYS", "{Esc}"}}});
        EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
        EXPECT_TRUE(r.out.ends_with(c.says)) << r.out;
    }
    // The texture whose name the last output would have been cut to stays.
    EXPECT_EQ(test::read_bytes(d / bm127), bmtest::simple_bm(2, 2, {1, 2, 3, 4}));

    // A palette setting longer than its buffer: refused too.
    test::write_file(d / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n[DEFAULT-PAL]\n.PAL=" +
                                          std::string(100, 'c') + "\n");
    fs::copy_file(d / "T.PAL", d / (std::string(99, 'c') + ".pal"));
    auto r =
        test::run({test::program("texlook"), bm126}, {.cwd = d, .env = {{"BRELK_KEYS", "{Esc}"}}});
    EXPECT_EQ(r.exit_code, 70) << r.out;
    EXPECT_TRUE(r.out.ends_with(" is longer than 99 characters, nothing done\n")) << r.out;
}

}  // namespace
