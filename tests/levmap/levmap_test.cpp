// levmap as a user runs it: headless, keys from a script, the map read back
// from its screenshots. Expected positions follow the fitting rule: the
// layer's extent fills the 640 x 440 map area (rows 16 to 455) less 16
// pixels all round, centred, Z upwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/levmap/pair_level.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace levmap_test {
namespace {

const std::string kObjects =
    "O 1.1\nPODS 1\n POD: CRATE.3DO\nSPRS 1\n SPR: GUARD.WAX\nOBJECTS 2\n"
    " CLASS: SPRITE DATA: 0 X: 8.00 Y: 0 Z: 8.00 YAW: 0 DIFF: 1\n"
    " CLASS: 3D DATA: 0 X: 48.00 Y: 0 Z: 24.00 YAW: 0 DIFF: 1\n";

// The colour is found at (x, y) or next to it (a line's pixel may lie half
// a pixel either way of the exact position).
bool near(const test::Image& shot, int x, int y, int colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (shot.at(x + dx, y + dy) == colour) return true;
    return false;
}

struct Mapped {
    test::RunResult run;
    std::vector<test::Image> shots;
};

Mapped map(const std::string& lev, const std::string& objects, const std::string& keys) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_file(dir / "PAIR.LEV", lev);
    if (!objects.empty()) test::write_file(dir / "PAIR.O", objects);
    Mapped m;
    m.run = test::run({test::program("levmap").string(), "--view", "PAIR.LEV"},
                      {.cwd = dir.path(),
                       .env = {{"BRELK_KEYS", keys},
                               {"BRELK_KEYS_FILE", std::nullopt},
                               {"BRELK_SCREENSHOTS", (dir / "shots").string()}},
                       .timeout_s = 30});
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) m.shots.push_back(*image);
    return m;
}

TEST(Levmap, WallsInTheirColoursTheSelectedSectorFilledAndObjectsMarked) {
    Mapped m = map(kLev, kObjects, "{Tab} {Esc}");
    ASSERT_EQ(m.run.exit_code, 0) << m.run.out << m.run.err;
    ASSERT_EQ(m.shots.size(), 2u);
    const auto& first = m.shots[0];
    // The adjoined wall at x = 32, the solid ones around.
    for (double z : {4.0, 16.0, 28.0}) {
        EXPECT_TRUE(near(first, sx(32), sy(z), kLightRed)) << z;
        EXPECT_FALSE(near(first, sx(32), sy(z), kWhite)) << z;
        EXPECT_TRUE(near(first, sx(0), sy(z), kWhite)) << z;
        EXPECT_TRUE(near(first, sx(64), sy(z), kWhite)) << z;
    }
    for (double x : {8.0, 40.0, 56.0}) {
        EXPECT_TRUE(near(first, sx(x), sy(0), kWhite)) << x;
        EXPECT_TRUE(near(first, sx(x), sy(32), kWhite)) << x;
    }
    // Sector 0 filled, sector 1 not; nothing outside the walls.
    EXPECT_EQ(first.at(sx(20), sy(20)), kBlue);
    EXPECT_EQ(first.at(sx(40), sy(12)), kBlack);
    EXPECT_EQ(first.at(sx(-4), sy(16)), kBlack);
    EXPECT_EQ(first.at(sx(32), sy(40)), kBlack);
    // The sprite and the 3D object as crosses in their colours.
    EXPECT_EQ(first.at(sx(8), sy(8)), kYellow);
    EXPECT_EQ(first.at(sx(8) + 3, sy(8)), kYellow);
    EXPECT_EQ(first.at(sx(48), sy(24) - 3), kLightGreen);
    EXPECT_EQ(test::text_at(first, 4, 4, 60, kWhite), "PAIR  Layer 0  Sectors 2");
    EXPECT_EQ(test::text_at(first, 4, 460, 60, kWhite), "Sector 0  west  Ambient 20");
    EXPECT_EQ(test::text_at(first, 4, 470, 60, kWhite),
              "Floor 0.00 FLOOR.BM  Ceiling -16.00 SKY.BM");

    // Tab selects the next sector.
    const auto& second = m.shots[1];
    EXPECT_EQ(second.at(sx(20), sy(20)), kBlack);
    EXPECT_EQ(second.at(sx(40), sy(12)), kBlue);
    EXPECT_EQ(test::text_at(second, 4, 460, 60, kWhite), "Sector 1  east  Ambient 31");
    EXPECT_EQ(test::text_at(second, 4, 470, 60, kWhite),
              "Floor 4.00 WALL.BM  Ceiling -8.50 WALL.BM");
}

TEST(Levmap, PageUpShowsTheNextLayerFittedAndPageDownComesBack) {
    Mapped m = map(kLev, "", "{PgUp} {PgUp} {PgDn} {Esc}");
    ASSERT_EQ(m.run.exit_code, 0) << m.run.err;
    ASSERT_EQ(m.shots.size(), 4u);
    auto lit = [](const test::Image& s, int colour) {
        int n = 0;
        for (int y = 16; y <= 455; ++y)
            for (int x = 0; x < 640; ++x) n += s.at(x, y) == colour;
        return n;
    };
    for (int shot : {1, 2}) {
        const auto& upper = m.shots[shot];
        EXPECT_EQ(test::text_at(upper, 4, 4, 60, kWhite), "PAIR  Layer 2  Sectors 1") << shot;
        EXPECT_EQ(lit(upper, kLightRed), 0) << shot;  // layer 0's adjoin is gone
        // The triangle fitted: its right edge at x = 600 is the map's right
        // edge less the margin; scale min(608 / 100, 408 / 100) = 4.08.
        EXPECT_TRUE(near(upper, static_cast<int>(std::lround(319.5 + 50 * 4.08)), 235, kWhite))
            << shot;
        EXPECT_EQ(test::text_at(upper, 4, 460, 60, kWhite), "Sector 2  attic  Ambient 0");
    }
    EXPECT_EQ(test::text_at(m.shots[3], 4, 4, 60, kWhite), "PAIR  Layer 0  Sectors 2");
    EXPECT_GT(lit(m.shots[3], kLightRed), 0);
}

TEST(Levmap, PanZoomAndHomeMoveTheMapAndComeBack) {
    Mapped m = map(kLev, "", "{Right} + {Home} - {Esc}");
    ASSERT_EQ(m.run.exit_code, 0) << m.run.err;
    ASSERT_EQ(m.shots.size(), 5u);
    // Right shows more of the east: the map moves left by 80 pixels.
    EXPECT_TRUE(near(m.shots[1], sx(32) - 80, sy(16), kLightRed));
    EXPECT_FALSE(near(m.shots[1], sx(32), sy(16), kLightRed));
    // + zooms about the centre: the adjoin from 240 to 319.5 - 79.5 * 1.25.
    EXPECT_TRUE(near(m.shots[2], 220, sy(16), kLightRed));
    EXPECT_FALSE(near(m.shots[2], 240, sy(16), kLightRed));
    EXPECT_EQ(m.shots[3].index, m.shots[0].index);  // Home: fitted again
    EXPECT_TRUE(near(m.shots[4], static_cast<int>(std::lround(319.5 - 304 * 0.8)), sy(16), kWhite));
}

// A sector 608 x 400 with teeth along its top, a triangular hole and walls
// on pixel centres (world .5 is a whole screen coordinate): it fills the
// map at a scale of exactly 1, (0, 0) at screen (15.5, 435.5).
std::vector<std::pair<double, double>> comb_outline() {
    std::vector<std::pair<double, double>> v = {{0, 0}, {608, 0}, {608, 400}, {520.5, 400}};
    for (double x = 520.5; x > 120; x -= 50)
        v.push_back({x - 25, 150.5}), v.push_back({x - 50, 400});
    v.push_back({100.5, 300.5});
    v.push_back({50.5, 300.5});
    v.push_back({50.5, 400});
    v.push_back({0, 400});
    return v;
}
const std::vector<std::pair<double, double>> kHole = {{200.5, 50.5}, {300.5, 50.5}, {250.2, 120.5}};

// The level, its outline closed and the hole's last wall left out when open.
std::string comb_level(bool open) {
    const auto outline = comb_outline();
    std::string lev = "LEV 2.1\nLEVELNAME COMB\nSECTOR 0\n NAME comb\n LAYER 0\n";
    std::string walls;
    auto add_loop = [&](const std::vector<std::pair<double, double>>& loop, std::size_t base,
                        bool leave_last) {
        for (std::size_t i = 0; i < loop.size(); ++i) {
            lev += "  X: " + std::to_string(loop[i].first) +
                   " Z: " + std::to_string(loop[i].second) + "\n";
            if (leave_last && i + 1 == loop.size()) continue;
            walls += "  WALL LEFT: " + std::to_string(base + i) +
                     " RIGHT: " + std::to_string(base + (i + 1) % loop.size()) + " ADJOIN: -1\n";
        }
    };
    add_loop(outline, 0, false);
    add_loop(kHole, outline.size(), open);
    return lev + walls;
}

// The fill by its rule: on line y, the crossings of the walls (one end
// above the line, the other not) sorted; the pixels from the 1st to the
// 2nd, the 3rd to the 4th..., an unpaired last one dropped.
std::vector<std::vector<bool>> expected_fill(bool open) {
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> walls;
    auto screen = [](std::pair<double, double> p) {
        return std::pair<double, double>{319.5 + (p.first - 304), 235.5 - (p.second - 200)};
    };
    const auto outline = comb_outline();
    for (std::size_t i = 0; i < outline.size(); ++i)
        walls.push_back({screen(outline[i]), screen(outline[(i + 1) % outline.size()])});
    for (std::size_t i = 0; i + (open ? 1 : 0) < kHole.size(); ++i)
        walls.push_back({screen(kHole[i]), screen(kHole[(i + 1) % kHole.size()])});
    std::vector<std::vector<bool>> fill(480, std::vector<bool>(640, false));
    for (int y = 16; y <= 455; ++y) {
        std::vector<double> xs;
        for (const auto& [a, b] : walls)
            if ((a.second > y) != (b.second > y))
                xs.push_back(a.first +
                             (y - a.second) * (b.first - a.first) / (b.second - a.second));
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = 0; x < 640; ++x)
                if (xs[i] <= x && x <= xs[i + 1]) fill[y][x] = true;
    }
    return fill;
}

TEST(Levmap, TheSelectedSectorIsFilledBetweenPairsOfCrossingsOnEveryLine) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "the hole open" : "closed");
        Mapped m = map(comb_level(open), "", "{Esc}");
        ASSERT_EQ(m.run.exit_code, 0) << m.run.err;
        ASSERT_EQ(m.shots.size(), 1u);
        const auto want = expected_fill(open);
        int wrong = 0, filled = 0;
        for (int y = 16; y <= 455; ++y)
            for (int x = 0; x < 640; ++x) {
                const int got = m.shots[0].at(x, y);
                if (got == kWhite) continue;  // a wall drawn over the fill
                filled += got == kBlue;
                if ((got == kBlue) != want[y][x] && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << got;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(filled, 100000);
    }
}

TEST(Levmap, DamagedLinesAreDrawnWithoutThemAndCounted) {
    std::string bad = kLev;
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = bad.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bad.replace(at, from.size(), to);
    };
    replace("  X: 64.00 Z: 32.00\n", "  X: 1e30 Z: 32.00\n");  // east's far corner
    replace("  WALL LEFT: 2 RIGHT: 3 MID: 0 0 0 0 ADJOIN: -1",
            "  WALL LEFT: 2 RIGHT: 9 ADJOIN: -1");
    replace("  WALL LEFT: 3 RIGHT: 0 ADJOIN: 0 MIRROR: 1\n",
            "  WALL LEFT: 3 RIGHT: 0 ADJOIN: 77\n");
    replace(" AMBIENT 31\n", " AMBIENT\n");
    bad +=
        "SECTOR 3\n LAYER 0\n VERTICES 2\n  X: -1e30 Z: 1e30\n  X: 5 Z:\n"
        "  WALL LEFT: 0 RIGHT: 1\n  WALL RIGHT: 1\n" +
        std::string(200000, 'x') + "\n";
    Mapped m =
        map(bad, "CLASS: SPRITE X: 1e30 Z: 0\nCLASS: FRAME X: 4 Z: 4\n", "{Tab} {Tab} {Esc}");
    ASSERT_EQ(m.run.exit_code, 0) << m.run.err;
    ASSERT_EQ(m.shots.size(), 3u);
    const auto& shot = m.shots[0];
    EXPECT_EQ(test::text_at(shot, 4, 4, 60, kWhite).substr(0, 25), "PAIR  Layer 0  Sectors 3 ");
    EXPECT_NE(test::text_at(shot, 4, 4, 60, kWhite).find("Damaged lines "), std::string::npos);
    // West's walls are where they were but its top one, which named a
    // missing vertex; east's left wall, adjoined to a missing sector, is
    // solid and drawn over west's adjoin.
    EXPECT_TRUE(near(shot, sx(0), sy(16), kWhite));
    EXPECT_TRUE(near(shot, sx(16), sy(0), kWhite));
    EXPECT_FALSE(near(shot, sx(16), sy(32), kWhite));
    EXPECT_TRUE(near(shot, sx(32), sy(16), kWhite));
    EXPECT_EQ(test::text_at(m.shots[2], 4, 460, 60, kWhite), "Sector 3    Ambient 0");
}

TEST(Levmap, AnObjectIsOnTheFloorNearestItsAltitudeWhereFloorsOverlap) {
    // One room on layer 0 (floor 0) and one above it on layer 1 (floor -40).
    std::string lev = "LEV 2.1\nLEVELNAME PAIR\n";
    for (int layer = 0; layer < 2; ++layer)
        lev += "SECTOR " + std::to_string(layer) + "\n NAME floor" + std::to_string(layer) +
               "\n FLOOR ALTITUDE " + (layer ? "-40" : "0") + "\n LAYER " + std::to_string(layer) +
               "\n VERTICES 4\n X: 0 Z: 0\n X: 32 Z: 0\n X: 32 Z: 32\n X: 0 Z: 32\n WALLS 4\n"
               " WALL LEFT: 0 RIGHT: 1 ADJOIN: -1\n WALL LEFT: 1 RIGHT: 2 ADJOIN: -1\n"
               " WALL LEFT: 2 RIGHT: 3 ADJOIN: -1\n WALL LEFT: 3 RIGHT: 0 ADJOIN: -1\n";
    const std::string objects =
        "CLASS: SPRITE DATA: 0 X: 8 Y: -2 Z: 8\nCLASS: FRAME DATA: 0 X: 24 Y: -37 Z: 24\n";
    Mapped m = map(lev, objects, "{PgUp} {Esc}");
    ASSERT_EQ(m.run.exit_code, 0) << m.run.err;
    ASSERT_EQ(m.shots.size(), 2u);
    // The room is 32 x 32: scale min(608, 408) / 32 = 12.75, centre (16, 16).
    auto at = [](double v, double centre, int sign) {
        return static_cast<int>(std::lround(centre + sign * (v - 16) * 12.75));
    };
    const int sprite_x = at(8, 319.5, 1), sprite_y = at(8, 235.5, -1);
    const int frame_x = at(24, 319.5, 1), frame_y = at(24, 235.5, -1);
    EXPECT_TRUE(near(m.shots[0], sprite_x, sprite_y, kYellow));
    EXPECT_FALSE(near(m.shots[0], frame_x, frame_y, kLightCyan));
    EXPECT_FALSE(near(m.shots[1], sprite_x, sprite_y, kYellow));
    EXPECT_TRUE(near(m.shots[1], frame_x, frame_y, kLightCyan));
}

TEST(Levmap, UsageMissingLevelAndSettingsEndWithTexlooksCodes) {
    test::TempDir dir;
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), test::program("levmap").string());
        return test::run(args, {.cwd = dir.path(), .env = {{"BRELK_KEYS", "x"}}});
    };
    test::RunResult usage = run({});
    EXPECT_EQ(usage.exit_code, 20);
    EXPECT_NE(usage.out.find("Usage is  LEVMAP [--view] levfile\n"), std::string::npos);
    EXPECT_EQ(run({"a.lev", "b"}).exit_code, 20);
    test::RunResult missing = run({"none.lev"});
    EXPECT_EQ(missing.exit_code, 30);
    EXPECT_NE(missing.out.find("none.lev doesn't exist! \n"), std::string::npos);
    test::write_file(dir / "a.lev", kLev);
    EXPECT_EQ(run({"a.lev"}).exit_code, 10);
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\n");
    test::RunResult settings = run({"a.lev"});
    EXPECT_EQ(settings.exit_code, 70);
    EXPECT_NE(settings.out.find("LEVMAP can't find coherent values for .BGI and MODE !\n"),
              std::string::npos);
}

}  // namespace
}  // namespace levmap_test
