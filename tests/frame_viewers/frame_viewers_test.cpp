// frmlook and sprlook as a user runs them: headless, keys from a script, the
// pictures read back from their screenshots pixel for pixel. The frames are
// laid out by the test from the format tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/spritefile.hpp"
#include "tests/support/support.hpp"

namespace {

using test::Bytes;

// The screen is 640 x 480, so the anchor point is at (319, 239).
constexpr int kAx = 319, kAy = 239;
// The palette: grey everywhere but one black and one white entry, the
// checker's colours.
constexpr int kDark = 17, kBright = 200;

Bytes palette() {
    Bytes p(768, 32);
    for (int k = 0; k < 3; ++k) p[3 * kDark + k] = 0, p[3 * kBright + k] = 63;
    return p;
}

// An image of w x h colours given row by row from the top.
using Picture = std::function<std::uint8_t(int x, int y)>;

// Column by column from the left, each from the bottom pixel up.
Bytes columns(int w, int h, const Picture& p) {
    Bytes b;
    for (int x = 0; x < w; ++x)
        for (int y = h - 1; y >= 0; --y) b.push_back(p(x, y));
    return b;
}

Bytes cell(int w, int h, const Picture& p, bool coded) {
    const Bytes cols = columns(w, h, p);
    if (!coded) return test::plain_cell(w, h, cols);
    std::vector<Bytes> codes;
    for (int x = 0; x < w; ++x)
        codes.push_back(
            test::coded_column(Bytes(cols.begin() + x * h, cols.begin() + (x + 1) * h)));
    return test::coded_cell(w, h, codes);
}

// A picture with transparent pixels: a diagonal band and a border column.
std::uint8_t figure(int x, int y) {
    if ((x + y) % 5 == 0 || x == 2) return 0;
    return static_cast<std::uint8_t>(1 + (x * 11 + y * 7) % 250);
}

struct Viewed {
    test::RunResult run;
    std::vector<test::Image> shots;
};

Viewed view(const std::string& program, const std::string& file, const Bytes& bytes,
            const std::string& keys) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / file, bytes);
    test::write_bytes(dir / "p.pal", palette());
    Viewed r;
    r.run = test::run({test::program(program).string(), file, "p.pal"},
                      {.cwd = dir.path(),
                       .env = {{"BRELK_KEYS", keys},
                               {"BRELK_KEYS_FILE", std::nullopt},
                               {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) r.shots.push_back(*image);
    return r;
}

// The cell's pixels with its left edge at `left` and top at `top`, mirrored
// when flipped, transparent ones as the checker of 4 x 4 squares; and the
// frame of colour 255 one pixel clear all round.
void expect_cell(const test::Image& shot, int left, int top, int w, int h, const Picture& p,
                 bool flip) {
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int want = p(flip ? w - 1 - x : x, y);
            if (want == 0) want = (x / 4 + y / 4) % 2 ? kBright : kDark;
            if (shot.at(left + x, top + y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << shot.at(left + x, top + y)
                              << ", not " << want;
        }
    EXPECT_EQ(wrong, 0);
    for (int x = left - 1; x <= left + w; ++x) {
        EXPECT_EQ(shot.at(x, top - 1), 255) << x;
        EXPECT_EQ(shot.at(x, top + h), 255) << x;
    }
    for (int y = top - 1; y <= top + h; ++y) {
        EXPECT_EQ(shot.at(left - 1, y), 255) << y;
        EXPECT_EQ(shot.at(left + w, y), 255) << y;
    }
    EXPECT_EQ(shot.at(left - 2, top - 2), 0);
}

TEST(Frmlook, CellsPlacedByTheirInsertionPointPlainCodedAndFlipped) {
    const struct {
        int w, h, insert_x, insert_y;
        bool coded, flip;
    } cases[] = {
        {10, 12, -5, -12, false, false},  // anchor at the feet, in the middle
        {10, 12, -5, -12, true, false},
        {9, 300, -4, -150, true, false},  // runs longer than one group
        {10, 12, -5, -12, false, true},
        {7, 5, 0, 0, true, true},  // the cell's top-left corner on the anchor
        {6, 6, 20, -40, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
                     std::to_string(c.insert_x) + "," + std::to_string(c.insert_y) +
                     (c.coded ? " coded" : " plain") + (c.flip ? " flipped" : ""));
        const Bytes file =
            test::fme(c.insert_x, c.insert_y, c.flip, cell(c.w, c.h, figure, c.coded));
        Viewed r = view("frmlook", "t.fme", file, "x x");
        ASSERT_EQ(r.run.exit_code, 0) << r.run.out << r.run.err;
        ASSERT_EQ(r.shots.size(), 2u);
        expect_cell(r.shots[0], kAx + c.insert_x, kAy + c.insert_y, c.w, c.h, figure, c.flip);
        const std::string status =
            std::string("W = ") + std::to_string(c.w) + "  H = " + std::to_string(c.h) +
            "  X = " + std::to_string(c.insert_x) + "  Y = " + std::to_string(c.insert_y) +
            "  T = " + (c.coded ? "Compressed" : "Plain") + (c.flip ? ", Flipped" : "");
        EXPECT_EQ(test::text_at(r.shots[1], 4, 4, 40, 255), "t.fme");
        EXPECT_EQ(test::text_at(r.shots[1], 4, 13, 70, 255), status);
    }
}

TEST(Frmlook, EscEndsAtOnceAndBadInputsEndWithTexlooksCodes) {
    const Bytes good = test::fme(-1, -1, 0, test::plain_cell(2, 2, {1, 2, 3, 4}));
    Viewed esc = view("frmlook", "t.fme", good, "{Esc}");
    EXPECT_EQ(esc.run.exit_code, 0);
    EXPECT_EQ(esc.shots.size(), 1u);

    Bytes damaged = good;
    damaged.resize(40);
    Viewed bad = view("frmlook", "t.fme", damaged, "x");
    EXPECT_EQ(bad.run.exit_code, 50);
    EXPECT_NE(bad.run.out.find("t.fme is not a frame: "), std::string::npos) << bad.run.out;
    EXPECT_NE(bad.run.out.find("Press Any Key To Continue."), std::string::npos);

    test::TempDir dir;
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), test::program("frmlook").string());
        return test::run(args, {.cwd = dir.path(), .env = {{"BRELK_KEYS", "x"}}});
    };
    test::RunResult usage = run({});
    EXPECT_EQ(usage.exit_code, 20);
    EXPECT_NE(usage.out.find("Usage is  FRMLOOK fmefile [palfile]\n"), std::string::npos);
    test::RunResult missing = run({"none.fme", "p.pal"});
    EXPECT_EQ(missing.exit_code, 30);
    EXPECT_NE(missing.out.find("none.fme doesn't exist! \n"), std::string::npos);
    test::write_bytes(dir / "t.fme", good);
    test::RunResult no_ini = run({"t.fme", "p.pal"});
    EXPECT_EQ(no_ini.exit_code, 10);
    EXPECT_NE(no_ini.out.find("FRMLOOK can't find BRELK.INI\n"), std::string::npos);
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::RunResult no_pal = run({"t.fme"});
    EXPECT_EQ(no_pal.exit_code, 70);
    EXPECT_NE(no_pal.out.find("FRMLOOK can't find coherent values for .PAL !\n"),
              std::string::npos);
}

TEST(Frmlook, AMegabyteOfEmptyGroupsSharedByEveryColumnIsDamage) {
    // 1000 x 1000 pixels, every column starting at one run of a million
    // zero bytes (groups of no pixel), then a transparent run that would
    // end each column.
    constexpr int kSide = 1000;
    Bytes c(24 + 4 * kSide, 0);
    test::put_int(c, 0, kSide);
    test::put_int(c, 4, kSide);
    test::put_int(c, 8, 1);
    for (int x = 0; x < kSide; ++x) test::put_int(c, 24 + 4 * x, 24 + 4 * kSide);
    c.resize(c.size() + (1 << 20), 0);
    for (int left = kSide; left > 0; left -= 127)
        c.push_back(static_cast<std::uint8_t>(128 + std::min(left, 127)));
    Viewed r = view("frmlook", "t.fme", test::fme(0, 0, 0, c), "x");
    EXPECT_EQ(r.run.exit_code, 50);
    EXPECT_NE(r.run.out.find("t.fme is not a frame: "), std::string::npos) << r.run.out;
    EXPECT_TRUE(r.shots.empty());
}

// A sprite: action 0 with view 0 on sequence A and views 1 to 31 sharing
// sequence B; action 1 with one view on B. Each sequence has three frames of
// distinct cells, B's frames mirrored.
struct Sprite {
    Bytes bytes;
    static constexpr int kW = 12, kH = 16, kInsertX = -6, kInsertY = -16;
    static std::uint8_t colour(int seq, int frame, int x, int y) {
        return figure(x, y) ? static_cast<std::uint8_t>(20 + 40 * seq + 10 * frame + (x + y) % 3)
                            : 0;
    }
};

Sprite sprite() {
    test::WaxFile w;
    long seqs[2];
    for (int s = 0; s < 2; ++s) {
        std::vector<long> frames;
        for (int f = 0; f < 3; ++f) {
            const long c = w.cell(cell(
                Sprite::kW, Sprite::kH, [&](int x, int y) { return Sprite::colour(s, f, x, y); },
                f == 1));
            frames.push_back(w.frame(Sprite::kInsertX, Sprite::kInsertY, s, c));
        }
        seqs[s] = w.sequence(frames);
    }
    std::vector<long> views(32, seqs[1]);
    views[0] = seqs[0];
    const long a0 = w.action(8, views);
    const long a1 = w.action(4, {seqs[1]});
    w.actions({a0, a1});
    return {w.bytes};
}

// The pixels where two shots differ lie within the sprite's frame or the
// second status line; and some do.
void expect_only_sprite_and_status_differ(const test::Image& a, const test::Image& b) {
    const int left = kAx + Sprite::kInsertX - 1, right = kAx + Sprite::kInsertX + Sprite::kW;
    const int top = kAy + Sprite::kInsertY - 1, bottom = kAy + Sprite::kInsertY + Sprite::kH;
    int in_sprite = 0, elsewhere = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            if (x >= left && x <= right && y >= top && y <= bottom)
                ++in_sprite;
            else if (y < 13 || y >= 21)
                ++elsewhere;
        }
    EXPECT_GT(in_sprite, 0);
    EXPECT_EQ(elsewhere, 0);
}

TEST(Sprlook, SpaceThenSpaceStepsOneFrame) {
    Viewed r = view("sprlook", "t.wax", sprite().bytes, "{Space} {Space}");
    ASSERT_EQ(r.run.exit_code, 99) << r.run.err;  // the script ran out
    ASSERT_EQ(r.shots.size(), 3u);
    const int left = kAx + Sprite::kInsertX, top = kAy + Sprite::kInsertY;
    auto frame = [](int f) { return [f](int x, int y) { return Sprite::colour(0, f, x, y); }; };
    expect_cell(r.shots[0], left, top, Sprite::kW, Sprite::kH, frame(0), false);
    expect_cell(r.shots[1], left, top, Sprite::kW, Sprite::kH, frame(0), false);
    expect_cell(r.shots[2], left, top, Sprite::kW, Sprite::kH, frame(1), false);
    expect_only_sprite_and_status_differ(r.shots[1], r.shots[2]);
    EXPECT_EQ(test::text_at(r.shots[0], 4, 4, 20, 255), "t.wax");
    EXPECT_EQ(test::text_at(r.shots[0], 4, 13, 60, 255),
              "Action 1/2  View 0  Frame 1/3  8 fps  12 x 16");
    EXPECT_EQ(test::text_at(r.shots[1], 4, 13, 60, 255),
              "Action 1/2  View 0  Frame 1/3  8 fps  12 x 16  Paused");
    EXPECT_EQ(test::text_at(r.shots[2], 4, 13, 60, 255),
              "Action 1/2  View 0  Frame 2/3  8 fps  12 x 16  Paused");
}

TEST(Sprlook, RightTurnsTheViewAndViewsShareASequenceDownChangesTheAction) {
    Viewed r = view("sprlook", "t.wax", sprite().bytes,
                    "{Space} {Right} {Right} {Left} {Left} {Left} {Down} {Esc}");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.err;
    ASSERT_EQ(r.shots.size(), 8u);
    const int left = kAx + Sprite::kInsertX, top = kAy + Sprite::kInsertY;
    auto seq = [](int s) { return [s](int x, int y) { return Sprite::colour(s, 0, x, y); }; };
    // Views 0, 1, 2, 1, 0, 31 and action 1.
    const struct {
        int shot, seq;
        const char* status;
    } expected[] = {
        {1, 0, "Action 1/2  View 0  Frame 1/3  8 fps  12 x 16  Paused"},
        {2, 1, "Action 1/2  View 1  Frame 1/3  8 fps  12 x 16  Paused"},
        {3, 1, "Action 1/2  View 2  Frame 1/3  8 fps  12 x 16  Paused"},
        {5, 0, "Action 1/2  View 0  Frame 1/3  8 fps  12 x 16  Paused"},
        {6, 1, "Action 1/2  View 31  Frame 1/3  8 fps  12 x 16  Paused"},
        {7, 1, "Action 2/2  View 31  Frame 1/3  4 fps  12 x 16  Paused"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.shot);
        expect_cell(r.shots[e.shot], left, top, Sprite::kW, Sprite::kH, seq(e.seq), e.seq == 1);
        EXPECT_EQ(test::text_at(r.shots[e.shot], 4, 13, 70, 255), e.status);
    }
    expect_only_sprite_and_status_differ(r.shots[1], r.shots[2]);
}

TEST(Sprlook, ADamagedSpriteIsReportedBeforeGraphics) {
    Bytes b = sprite().bytes;
    test::put_int(b, 32, 1 << 24);  // the first action far outside the file
    Viewed r = view("sprlook", "t.wax", b, "x");
    EXPECT_EQ(r.run.exit_code, 50);
    EXPECT_NE(r.run.out.find("t.wax is not a sprite: "), std::string::npos) << r.run.out;
    EXPECT_TRUE(r.shots.empty());
}

}  // namespace
