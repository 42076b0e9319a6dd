// SDL is loaded only by a program that opens a window or a sound device:
// the console programs and a headless viewer start without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace {

bool names_sdl(const std::vector<std::string>& libraries) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [](const std::string& l) { return l.find("libSDL") != std::string::npos; });
}

bool names_libc(const std::vector<std::string>& libraries) {
    return std::find(libraries.begin(), libraries.end(), "libc.so.6") != libraries.end();
}

std::vector<std::uint8_t> small_bm() {
    std::vector<std::uint8_t> b(32, 0);
    b[0] = 'B', b[1] = 'M', b[2] = ' ', b[3] = 0x1E;
    b[4] = 8, b[6] = 8, b[8] = 8, b[10] = 8;
    for (int i = 0; i < 64; ++i) b.push_back(static_cast<std::uint8_t>(1 + i));
    return b;
}

TEST(SdlLoading, ProgramsWithoutAWindowLoadNoSdl) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / "t.bm", small_bm());
    test::write_bytes(dir / "p.pal", std::vector<std::uint8_t>(768, 7));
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
        std::vector<std::string> argv = c.argv;
        argv[0] = test::program(argv[0]).string();
        test::LoadRecord record;
        auto env = record.env();
        env["BRELK_KEYS"] = "x x";
        auto r = test::run(argv, {.cwd = dir.path(), .env = env});
        EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
        auto libraries = record.libraries();
        ASSERT_TRUE(names_libc(libraries)) << "no record of the loader";
        EXPECT_FALSE(names_sdl(libraries));
    }
}

}  // namespace
