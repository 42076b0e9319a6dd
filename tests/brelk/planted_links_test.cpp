// Links planted at the files BRELK and the programs it runs write: each file
// is replaced by a regular one (or removed when BRELK removes it), and what
// the link points at stays as it was, or is never created.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/brelk/install.hpp"
#include "tests/texture/bm_files.hpp"

namespace brelk_test {
namespace {

TEST(PlantedLinks, OutputsReplaceTheLinkAndLeaveItsTargetAlone) {
    const std::string full_extraction = "f x {Enter} {Esc} {Esc} {Esc}";
    struct Case {
        std::string planted;  // below BRELK's directory
        std::string setup;    // keys of a run before the link is planted
        std::string keys;
    } cases[] = {
        {"temp/gobdir.$$$", "", "g x {Down} {Enter} {Down} {Enter} {Esc} {Esc}"},
        {"temp/levels.$$$", "", "g j l {Down} {Enter} {Esc} {Esc}"},
        {"gobdata/DARK.GOM", "", full_extraction},
        {"gobx$$$.bat", "", full_extraction},
        {"dark/JEDI.LVL", "", "g j {Esc} {Esc}"},
        {"arcbuild.log", full_extraction, "f m {Enter} {Esc} {Esc} {Esc}"},
        {"gobdata/DARK.GOB", full_extraction, "f m {Enter} {Esc} {Esc} {Esc}"},
        {"gobdata/.DARK.GOB.brelk-tmp", full_extraction, "f m {Enter} {Esc} {Esc} {Esc}"},
        {"textures/WALL.BMP", "", "v b 2 {Enter} {Esc} {Esc} {Esc}"},
    };
    for (const auto& c : cases)
        for (bool dangling : {false, true}) {
            SCOPED_TRACE(c.planted + (dangling ? " (dangling)" : ""));
            Install in;
            fs::create_symlink(test::program("texout"), in.brelk() / "texout");
            test::write_bytes(in.brelk() / "dark" / "brelk.pal", Bytes(768, 7));
            test::write_bytes(in.brelk() / "textures" / "WALL.BM", bmtest::simple_bm(2, 1, {1, 2}));
            if (!c.setup.empty()) {
                ASSERT_EQ(in.run(c.setup).exit_code, 0);
            }
            const fs::path victim = in.root() / "victim";
            if (!dangling) test::write_file(victim, "victim");
            fs::create_symlink(victim, in.brelk() / c.planted);

            auto r = in.run(c.keys);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            if (dangling)
                EXPECT_FALSE(fs::exists(victim));
            else
                EXPECT_EQ(test::read_file(victim), "victim");
            EXPECT_FALSE(fs::is_symlink(in.brelk() / c.planted));
        }
}

}  // namespace
}  // namespace brelk_test

namespace brelk_test {
namespace {

TEST(SpecialFiles, AFifoAsAnArchiveOrALevelListIsRefusedWithoutWaiting) {
    struct Case {
        std::string fifo;  // below the root of the installation
        std::string keys;
        std::string out;
    } cases[] = {
        {"c/DARK/dark.gob", "g j {Space} {Esc} {Esc}",
         "[C:\\DARK\\dark.gob]\\JEDI.LVL not found !\n"},
        {"brelk/dark/JEDI.LVL", "g l {Esc} {Esc} {Esc}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fifo);
        Install in;
        fs::remove(in.root() / c.fifo);
        ASSERT_EQ(::mkfifo((in.root() / c.fifo).c_str(), 0600), 0);
        auto r = in.run(c.keys);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(fs::is_fifo(in.root() / c.fifo));
    }
}

}  // namespace
}  // namespace brelk_test
