// Journeys as a user goes them on the sample installation: one scripted run
// of the built programs each, checked by the files they leave and by the
// screenshots of the headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

std::uint8_t expand6(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

using test::lines;

// A fresh sample in a temporary directory. The editor and the pager become
// the interpreter's own `type`, so that no terminal program waits for a user.
class Journey : public ::testing::Test {
  protected:
    void SetUp() override {
        auto r = test::run({test::program("mkdemo").string(), root().string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string ini;
        for (const auto& l : lines(test::read_file(brelk() / "BRELK.INI"))) {
            bool tool = l.rfind("EDIT=", 0) == 0 || l.rfind("PAGE=", 0) == 0;
            ini += tool ? l.substr(0, 5) + "type %s\n" : l + "\n";
        }
        test::write_file(brelk() / "BRELK.INI", ini);
    }

    fs::path root() const { return dir_.path() / "demo"; }
    fs::path brelk() const { return root() / "brelk"; }
    fs::path game() const { return root() / "c" / "dark"; }
    fs::path shots() const { return dir_.path() / "shots"; }

    // Runs a program of the BRELK directory there, with the keys and screenshots.
    test::RunResult run(const std::vector<std::string>& argv, const std::string& keys) {
        std::vector<std::string> args = argv;
        args[0] = (brelk() / args[0]).string();
        return test::run(args, {.cwd = brelk(),
                                .env = {{"BRELK_KEYS", keys},
                                        {"BRELK_SCREENSHOTS", shots().string()},
                                        {"BRELK_COMMAND_LOG", (dir_.path() / "cmd.log").string()}},
                                .timeout_s = 120});
    }

    std::vector<test::Image> pictures(const std::string& program) const {
        std::vector<test::Image> out;
        for (const auto& p : test::screenshots(shots()))
            if (p.filename().string().find("-" + program + ".png") != std::string::npos)
                if (auto img = test::read_png(p)) out.push_back(*img);
        return out;
    }

    test::TempDir dir_;
};

TEST_F(Journey, TextureOutToBmpChangedByAnotherToolAndBackIn) {
    // [G][X]: TEXTURES, then BRICK.BM, the first of the sorted listing; back
    // to the main menu; [V][B][V]: view it (a key shows the status lines, a
    // second one ends TEXLOOK, Esc leaves the list); [2]: convert it to BMP.
    auto r = run({"brelk"},
                 "g x {Down} {Enter} {Enter} {Esc} v b v {Enter} x x {Esc} 2 {Enter} {Esc} {Esc} "
                 "{Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    auto brick = test::read_bytes(brelk() / "textures" / "BRICK.BM");
    ASSERT_EQ(brick.size(), 32u + 64 * 64);

    // TEXLOOK showed the texture centred, in the palette's colours.
    auto looks = pictures("texlook");
    ASSERT_EQ(looks.size(), 2u);
    const test::Image& shown = looks[0];
    for (int x : {0, 17, 63})
        for (int y : {0, 30, 63})
            EXPECT_EQ(shown.at(287 + x, 271 - y), brick[32 + x * 64 + y]) << x << "," << y;
    auto pal = test::read_bytes(brelk() / "dark" / "brelk.pal");
    int c = brick[32];
    EXPECT_EQ(shown.palette[c],
              (test::Rgb{expand6(pal[3 * c]), expand6(pal[3 * c + 1]), expand6(pal[3 * c + 2])}));

    // [2] ran TEXOUT and left the BMP beside the texture.
    fs::path bmp = brelk() / "textures" / "BRICK.BMP";
    ASSERT_TRUE(fs::exists(bmp));

    // ImageMagick paints the top-left 10 x 10 pixels white (palette colour 15).
    if (!fs::exists("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
    fs::path edited = brelk() / "textures" / "EDITED.BMP";
    auto im = test::run({"/usr/bin/convert", bmp.string(), "-fill", "rgb(252,252,252)", "-draw",
                         "rectangle 0,0 9,9", "-type", "Palette", "-compress", "None",
                         "BMP3:" + edited.string()});
    ASSERT_EQ(im.exit_code, 0) << im.err;

    auto in = test::run({(brelk() / "texin").string(), "textures\\EDITED.BMP", "dark\\brelk.pal",
                         "textures\\EDITED.BM"},
                        {.cwd = brelk()});
    ASSERT_EQ(in.exit_code, 0) << in.out << in.err;
    auto back = test::read_bytes(brelk() / "textures" / "EDITED.BM");
    ASSERT_EQ(back.size(), brick.size());
    // Every pixel has the colour it should have: white where it was painted,
    // else the colour it had (the other tool may reorder the colour table, so
    // a colour held at two palette entries may come back as the other one).
    auto colour = [&](int index) {
        return std::array<std::uint8_t, 3>{pal[3 * index], pal[3 * index + 1], pal[3 * index + 2]};
    };
    int wrong = 0;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) {
            bool painted = x < 10 && y >= 54;  // the BMP's top rows are the BM's last
            int want = painted ? 15 : brick[32 + x * 64 + y];
            if (colour(back[32 + x * 64 + y]) != colour(want)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(back[32 + 0 * 64 + 63], 15);  // white is colour 15, the first that holds it

    // And the change shows: TEXLOOK on the new texture.
    auto look = run({"texlook", "textures\\EDITED.BM", "dark\\brelk.pal"}, "{Esc}");
    ASSERT_EQ(look.exit_code, 0) << look.out;
    auto after = pictures("texlook").back();
    EXPECT_EQ(after.at(287, 208), 15);  // top-left: painted
    EXPECT_EQ(after.at(296, 217), 15);
    EXPECT_EQ(colour(after.at(297, 218)), colour(brick[32 + 10 * 64 + 53]));  // just outside
}

TEST_F(Journey, WholeArchiveExtractedAndRebuiltIdentical) {
    // [F][X] TEXTURES, Esc; [M] the only .GOM; Esc; Esc; Esc.
    auto r = run({"brelk"}, "f x {Down} {Enter} {Esc} m {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    fs::path gom = brelk() / "gobdata" / "TEXTURES.GOM";
    fs::path gox = brelk() / "gobdata" / "TEXTURES.GOX";
    ASSERT_TRUE(fs::exists(gom));
    ASSERT_TRUE(fs::is_directory(gox));
    auto names = lines(test::read_file(gom));
    EXPECT_EQ(names.size(), 6u);
    // The arcbuild report was shown in the pager.
    EXPECT_NE(r.out.find("BRICK.BM"), std::string::npos) << r.out;

    fs::path rebuilt = brelk() / "gobdata" / "TEXTURES.GOB";
    ASSERT_TRUE(fs::exists(rebuilt));
    auto list = [](const fs::path& gob) {
        return test::run({test::program("arclist").string(), gob.string(), "/r"}).out;
    };
    EXPECT_EQ(list(rebuilt), list(game() / "textures.gob"));
    // Every entry holds the same bytes.
    test::TempDir a, b;
    std::vector<std::string> pull_a = {test::program("pullfile").string(),
                                       (game() / "textures.gob").string()};
    std::vector<std::string> pull_b = {test::program("pullfile").string(), rebuilt.string()};
    for (const auto& n : names) {
        pull_a.push_back(n);
        pull_b.push_back(n);
    }
    ASSERT_EQ(test::run(pull_a, {.cwd = a.path()}).exit_code, 0);
    ASSERT_EQ(test::run(pull_b, {.cwd = b.path()}).exit_code, 0);
    for (const auto& n : names) {
        EXPECT_EQ(test::read_bytes(a / n), test::read_bytes(b / n)) << n;
        EXPECT_EQ(test::read_bytes(a / n), test::read_bytes(gox / n)) << n;
    }
}

TEST_F(Journey, LevelChosenPaletteShownAndTestedPacked) {
    // [G][J] the level list; Esc; [L][C] the first level (HANGAR); [P] its
    // palette, a key ends it; [T] the packed test: the game's stand-in lists
    // testlevl.gob and waits for a key; Esc, Esc.
    auto r = run({"brelk"}, "g j {Esc} l c {Enter} p x t x {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* ext : {".LEV", ".O", ".INF", ".GOL", ".PAL", ".CMP"})
        EXPECT_TRUE(fs::exists(brelk() / "dark" / (std::string("HANGAR") + ext))) << ext;

    // The palette display: 16 x 16 swatches of 25 pixels, 28 apart, each in
    // its palette colour.
    auto pal = test::read_bytes(brelk() / "dark" / "HANGAR.PAL");
    ASSERT_EQ(pal.size(), 768u);
    bool found = false;
    for (const auto& img : pictures("brelk")) {
        if (img.at(28 * 5 + 12, 28 * 3 + 12) != 16 * 3 + 5) continue;
        found = true;
        for (int colour : {0, 1, 17, 100, 255}) {
            int x = 28 * (colour % 16) + 12, y = 28 * (colour / 16) + 12;
            EXPECT_EQ(img.at(x, y), colour);
            EXPECT_EQ(img.colour(x, y),
                      (test::Rgb{expand6(pal[3 * colour]), expand6(pal[3 * colour + 1]),
                                 expand6(pal[3 * colour + 2])}))
                << colour;
        }
    }
    EXPECT_TRUE(found) << "no screenshot of the palette display";

    // The stand-in game ran in the installation directory on testlevl.gob,
    // and named the staged entries.
    EXPECT_NE(r.out.find("Loading testlevl.gob:"), std::string::npos) << r.out;
    for (const char* entry : {"HANGAR.LEV", "HANGAR.PAL", "JEDI.LVL", "README.TXT"})
        EXPECT_NE(r.out.find(entry), std::string::npos) << entry;
    EXPECT_TRUE(fs::exists(game() / "testlevl.gob"));
    EXPECT_FALSE(fs::exists(brelk() / "testlevl.gob"));
    EXPECT_TRUE(fs::is_empty(brelk() / "brqtest"));
}

TEST_F(Journey, PilotFilePatched) {
    auto r =
        test::run({(brelk() / "pilotfix").string(), "..\\c\\dark\\darkpilo.cfg"}, {.cwd = brelk()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "PILOTFIX finished!\n");
    auto b = test::read_bytes(game() / "darkpilo.cfg");
    ASSERT_EQ(b.size(), 1068u);
    EXPECT_EQ(b[37], 14);
    EXPECT_EQ(b[41], 14);
    EXPECT_EQ(b[4], 'D');  // the pilot's name is kept
    EXPECT_EQ(b[60 + 31], 9);
    EXPECT_EQ(b[508] | (b[509] << 8), 500);
    EXPECT_EQ(b[508 + 40 * 13 + 28] | (b[508 + 40 * 13 + 29] << 8), 200);
}

}  // namespace

namespace {

bool logged(const std::string& log, const std::string& line) {
    const auto all = lines(log);
    return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace

TEST_F(Journey, TheMenusStartTheViewersMapAndPlayerOnThePickedFile) {
    const struct {
        const char* what;
        const char* archive;
        std::vector<std::string> entries;
        const char* into;
        std::string keys;
        std::string command;
        const char* program;  // whose screenshot shows the file; empty: none
    } cases[] = {
        {"[V] [F] [V]",
         "sprites.gob",
         {"TORCH.FME", "KEY.FME"},
         "sprites",
         "v f v {Enter} x x {Esc} {Esc} {Esc} {Esc}",
         "frmlook sprites\\KEY.FME dark\\brelk.pal",
         "frmlook"},
        {"[V] [W] [V]",
         "sprites.gob",
         {"GUARD.WAX", "DROID.WAX"},
         "sprites",
         "v w v {Down} {Enter} {Esc} {Esc} {Esc} {Esc} {Esc}",
         "sprlook sprites\\GUARD.WAX dark\\brelk.pal",
         "sprlook"},
        {"[L] [M]",
         nullptr,
         {},
         nullptr,
         "g j {Esc} l c {Enter} m {Esc} {Esc} {Esc}",
         "geoedit dark\\HANGAR.LEV",
         "levmap"},
        {"[V] [V] [P]",
         "sounds.gob",
         {"DOOR.VOC", "BEEP.VOC"},
         "sounds",
         "v v p {Enter} {Esc} {Esc} {Esc} {Esc}",
         "vocplay sounds\\BEEP.VOC",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shots());
        fs::remove(dir_.path() / "cmd.log");
        if (c.archive) {
            std::vector<std::string> pull = {test::program("pullfile").string(),
                                             (game() / c.archive).string()};
            pull.insert(pull.end(), c.entries.begin(), c.entries.end());
            ASSERT_EQ(test::run(pull, {.cwd = brelk() / c.into}).exit_code, 0);
        }
        auto r = run({"brelk"}, c.keys);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string log = test::read_file(dir_.path() / "cmd.log");
        EXPECT_TRUE(logged(log, c.command)) << log;
        if (!c.program) {
            // The player said what it played and ended by itself.
            EXPECT_NE(r.out.find("BEEP.VOC: 11111 Hz, 8-bit, mono"), std::string::npos) << r.out;
            continue;
        }
        auto shots = pictures(c.program);
        ASSERT_FALSE(shots.empty());
        const test::Image& shot = shots.front();
        if (std::string(c.program) == "levmap") {
            EXPECT_EQ(test::text_at(shot, 4, 4, 40, 15), "HANGAR  Layer 0  Sectors 21");
        } else {
            // The frame around the cell, by the insertion point of the key
            // (-8, -8) or of the guard (-16, -56) from the anchor (319, 239).
            const bool key = std::string(c.program) == "frmlook";
            EXPECT_EQ(shot.at(key ? 310 : 302, key ? 230 : 182), 255);
            EXPECT_EQ(shot.at(key ? 327 : 335, key ? 235 : 200), 255);
        }
    }
}
