// SDL is loaded only by a program that opens a window or a sound device:
// the console programs and a headless viewer start without it; libpng only
// by a run that reads or writes a PNG, ISA-L by one that reads a true-colour PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/support.hpp"

namespace {

bool names_sdl(const std::vector<std::string>& libraries) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [](const std::string& l) { return l.find("libSDL") != std::string::npos; });
}

bool names_libc(const std::vector<std::string>& libraries) {
    return std::find(libraries.begin(), libraries.end(), "libc.so.6") != libraries.end();
}

bool names(const std::vector<std::string>& libraries, const char* part) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

bool names_png(const std::vector<std::string>& libraries) {
    return names(libraries, "libpng");
}

std::vector<std::uint8_t> small_bm() {
    std::vector<std::uint8_t> b(32, 0);
    b[0] = 'B', b[1] = 'M', b[2] = ' ', b[3] = 0x1E;
    b[4] = 8, b[6] = 8, b[8] = 8, b[10] = 8;
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<std::uint8_t>(1 + i));
    return b;
}

// A directory with settings, a small BM and a palette, where programs run
// with the loader's record of the libraries they open.
class Loading : public testing::Test {
  protected:
    void SetUp() override {
        test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
        test::write_bytes(dir / "t.bm", small_bm());
        test::write_bytes(dir / "p.pal", std::vector<std::uint8_t>(768, 7));
    }

    // The libraries the suite's program argv[0] opened, its exit code checked.
    std::vector<std::string> libraries_of(std::vector<std::string> argv, int code,
                                          const std::string& screenshots = "") {
        argv[0] = test::program(argv[0]).string();
        test::LoadRecord record;
        auto env = record.env();
        env["BRELK_KEYS"] = "x x";
        if (!screenshots.empty()) env["BRELK_SCREENSHOTS"] = screenshots;
        auto r = test::run(argv, {.cwd = dir.path(), .env = env});
        EXPECT_EQ(r.exit_code, code) << r.out << r.err;
        auto libraries = record.libraries();
        EXPECT_TRUE(names_libc(libraries)) << "no record of the loader";
        return libraries;
    }

    test::TempDir dir;
};

TEST_F(Loading, ProgramsWithoutAWindowLoadNoSdl) {
    const struct {
        std::vector<std::string> argv;
        int code;
    } cases[] = {
        {{"texin"}, 10},    {{"texout"}, 10},
        {{"pilotfix"}, 10}, {{"arclist"}, 1},
        {{"pullfile"}, 1},  {{"arcbuild"}, 1},
        {{"bundler"}, 1},   {{"lvlnames"}, 1},
        {{"voc2wav"}, 10},  {{"texlook", "t.bm", "p.pal"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[0]);
        EXPECT_FALSE(names_sdl(libraries_of(c.argv, c.code)));
    }
}

// libpng (and zlib with it) is loaded by the runs that read or write a PNG
// only: a BMP conversion and a viewer without screenshots start without it.
TEST_F(Loading, OnlyTheRunsThatReadOrWriteAPngLoadLibpng) {
    const std::string shots = (dir / "shots").string();
    const struct {
        std::vector<std::string> argv;
        std::string screenshots;
        bool png;
    } cases[] = {
        {{"texout", "t.bm", "p.pal", "o.bmp"}, "", false},
        {{"texin", "o.bmp", "p.pal", "b.bm"}, "", false},
        {{"texlook", "t.bm", "p.pal"}, "", false},
        {{"texout", "t.bm", "p.pal", "o.png"}, "", true},
        {{"texin", "o.png", "p.pal", "p.bm"}, "", true},
        {{"texlook", "t.bm", "p.pal"}, shots, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[0] + " " + c.argv[1] +
                     (c.screenshots.empty() ? "" : " with screenshots"));
        EXPECT_EQ(names_png(libraries_of(c.argv, 0, c.screenshots)), c.png);
    }
    // What went through libpng is the picture that did not.
    EXPECT_EQ(test::read_bytes(dir / "p.bm"), test::read_bytes(dir / "b.bm"));
    EXPECT_FALSE(test::screenshots(shots).empty());
}

// ISA-L, which inflates true-colour PNGs, is loaded by TEXIN's runs that
// read one only: not by its usage line, a BMP or a palette PNG.
TEST_F(Loading, OnlyTheRunsThatReadATrueColourPngLoadIsal) {
    EXPECT_FALSE(names(libraries_of({"texin"}, 10), "libisal"));
    EXPECT_FALSE(names(libraries_of({"texout", "t.bm", "p.pal", "o.bmp"}, 0), "libisal"));
    EXPECT_FALSE(names(libraries_of({"texin", "o.bmp", "p.pal", "b.bm"}, 0), "libisal"));
    EXPECT_FALSE(names(libraries_of({"texout", "t.bm", "p.pal", "o.png"}, 0), "libisal"));
    EXPECT_FALSE(names(libraries_of({"texin", "o.png", "p.pal", "p.bm"}, 0), "libisal"));
    const auto made = test::run({"/usr/bin/python3", "-c",
                                 "from PIL import Image\n"
                                 "Image.new('RGB', (8, 8), (10, 200, 30)).save('c.png')\n"},
                                {.cwd = dir.path()});
    ASSERT_EQ(made.exit_code, 0) << made.err << " (python3-pil is installed by ./run)";
    EXPECT_TRUE(names(libraries_of({"texin", "c.png", "p.pal", "c.bm"}, 0), "libisal"));
    EXPECT_EQ(test::read_bytes(dir / "c.bm").size(), 32u + 64u);
}

}  // namespace
