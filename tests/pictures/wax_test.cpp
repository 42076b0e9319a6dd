// waxout and waxin as a user runs them: sprites out to pictures and
// sprite.txt and back, drawing the same in sprlook; sharing kept; the GIF
// of a view as Pillow reads it; damaged descriptions refused.
#include <gtest/gtest.h>

#include <sstream>

#include "sprite/sprite.hpp"
#include "tests/pictures/run.hpp"
#include "tests/pictures/sprites.hpp"
#include "tests/support/png.hpp"
#include "tools/mkdemo/sprites.hpp"

namespace {

using pictures_test::Bytes;
using pictures_test::run_in;

// Entries other than 0 and 255 have components from 1 to 61, so 0 stays the single darkest colour
// and 255 the single brightest. They repeat every 61 indices: 1 and 62 are both (2, 4, 8). Because
// the tests compare pixels and not colours, a round trip that picked another index of equal colour
// would fail.
Bytes palette() {
    return pictures_test::pal_of([](int i) {
        if (i == 0) return std::tuple{0, 0, 0};
        if (i == 255) return std::tuple{63, 63, 63};
        return std::tuple{1 + i % 61, 1 + (i * 3) % 61, 1 + (i * 7) % 61};
    });
}

// A pattern for one cell, different for each seed. Every fifth diagonal is 0, the index that shows
// as clear, and the other pixels run from 1 to 250, so 255 does not occur. With seed 0, pixel (0,
// 13) is 1 + 91 = 92 and pixel (2, 13) is 0, since 15 divides by 5.
pictures_test::Figure figure(int seed) {
    return [seed](int x, int y) {
        if ((x + y + seed) % 5 == 0) return std::uint8_t{0};
        return static_cast<std::uint8_t>(1 + (x * 11 + y * 7 + seed * 31) % 250);
    };
}

// Two actions: the first with 32 views of which 0 and 4 share a sequence,
// frames that share a cell (one flipped), a plain cell and coded ones; the
// second with 3 views, one of them the first action's sequence; header
// fields and world sizes of their own.
Bytes fixture() {
    // Built from the bottom up: each call returns the offset of what it appended, and the next
    // level takes those offsets. Passing one offset twice is what makes two parents share a
    // structure.
    test::WaxFile w;
    const long c0 = w.cell(pictures_test::cell(10, 14, figure(0), true));
    const long c1 = w.cell(pictures_test::cell(7, 5, figure(1), false));
    const long c2 = w.cell(pictures_test::cell(12, 9, figure(2), true));
    // f0 and f1 differ in the flip alone, so they are two frames over one cell. That makes four
    // frames for three cells.
    const long f0 = w.frame(-5, -14, 0, c0), f1 = w.frame(-5, -14, 1, c0),
               f2 = w.frame(3, -20, 0, c1), f3 = w.frame(-6, -9, 0, c2);
    const long s0 = w.sequence({f0, f1, f2}), s1 = w.sequence({f3}), s2 = w.sequence({f2, f0});
    // View 1 is the first to use s1 and view 7 the first to use s2. The description's SAME lines
    // name these first uses, so moving the entries changes the text expected below.
    std::vector<long> views(32, s1);
    views[0] = views[4] = s0;
    views[7] = s2;
    const long a0 = w.action(12, views);
    const long a1 = w.action(99, {s2, s0, s1});
    w.actions({a0, a1});
    // The three integers at 16, 20 and 24 come out as the last numbers of the description's WAX
    // line, 7 -8 9. One is negative so that a lost sign would show.
    test::put_int(w.bytes, 16, 7);
    test::put_int(w.bytes, 20, -8);
    test::put_int(w.bytes, 24, 9);
    // The first two integers of an action are its world width and height. The first action keeps
    // the 100 by 100 that the description shows for it, so mixing up the two actions would be
    // seen.
    test::put_int(w.bytes, a1, 321);
    test::put_int(w.bytes, a1 + 4, 654);
    return w.bytes;
}

// What sprlook draws, for every action, view (32, going round) and frame.
void expect_same_drawing(const Bytes& a, const Bytes& b) {
    // Compares content, not numbering: each side follows its own indices from view to sequence to
    // frame to cell, so two files may order or share their structures differently and still pass.
    // The size checks are ASSERTs because the loops index both sides by one counter. A failed
    // ASSERT leaves this helper alone, and the calling test runs on.
    sprite::Wax x, y;
    ASSERT_EQ(sprite::read_wax(a, x), "");
    ASSERT_EQ(sprite::read_wax(b, y), "");
    ASSERT_EQ(x.actions.size(), y.actions.size());
    for (std::size_t i = 0; i < x.actions.size(); ++i) {
        const auto &p = x.actions[i], &q = y.actions[i];
        EXPECT_EQ(p.frame_rate, q.frame_rate);
        EXPECT_EQ(p.world_width, q.world_width);
        EXPECT_EQ(p.world_height, q.world_height);
        ASSERT_EQ(p.views.size(), q.views.size());
        for (std::size_t v = 0; v < p.views.size(); ++v) {
            const auto &s = x.sequences[p.views[v]], &t = y.sequences[q.views[v]];
            ASSERT_EQ(s.size(), t.size());
            for (std::size_t f = 0; f < s.size(); ++f) {
                const sprite::Frame &m = x.frames[s[f]], &n = y.frames[t[f]];
                SCOPED_TRACE(testing::Message() << i << " " << v << " " << f);
                EXPECT_EQ(m.insert_x, n.insert_x);
                EXPECT_EQ(m.insert_y, n.insert_y);
                EXPECT_EQ(m.flip, n.flip);
                EXPECT_EQ(x.cells[m.cell].width, y.cells[n.cell].width);
                EXPECT_EQ(x.cells[m.cell].pixels, y.cells[n.cell].pixels);
            }
        }
    }
}

// sprlook's screenshots of the sprite at a few keys.
std::vector<test::Image> sprlook_shots(const test::fs::path& wax, const Bytes& pal,
                                       const std::string& keys) {
    // Each call has a directory of its own, so the screenshots of one run cannot mix with those of
    // another. The sprite is copied to the same name every time, which keeps the command line
    // equal for the files being compared.
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / "S.WAX", test::read_bytes(wax));
    test::write_bytes(dir / "p.pal", pal);
    const auto r = test::run({test::program("sprlook").string(), "S.WAX", "p.pal"},
                             {.cwd = dir.path(),
                              .env = {{"BRELK_KEYS", keys},
                                      {"BRELK_KEYS_FILE", std::nullopt},
                                      {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    // An EXPECT, since gtest's ASSERT macros need a function that returns void. Callers get
    // whatever pictures there are.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<test::Image> shots;
    // A screenshot that cannot be read is dropped without a failure, so callers must check the
    // count before they index the result.
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) shots.push_back(*image);
    return shots;
}

TEST(Sprites, OutAndBackDrawTheSameAndWaxinsOwnSpriteComesBackByteForByte) {
    // The test's sprite and the sample's guard and droid.
    for (const auto& [name, wax] :
         {std::pair{"fixture", fixture()}, std::pair{"guard", mkdemo::guard_wax()},
          std::pair{"droid", mkdemo::droid_wax()}}) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        test::write_bytes(dir / "p.pal", palette());
        test::write_bytes(dir / "G.WAX", wax);
        // Every tool run is an ASSERT because the next step reads the files it leaves.
        auto r = run_in(dir, "waxout", {"G.WAX", "p.pal", "g"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = run_in(dir, "waxin", {"g/sprite.txt", "p.pal", "A.WAX"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        expect_same_drawing(wax, test::read_bytes(dir / "A.WAX"));
        // The same in sprlook: the first frames, a step, another view, another action.
        const std::string keys =
            "{Space} {Space} {Space} {Right} {Right} {Right} {Right} {Down} {Space} {Esc}";
        const auto before = sprlook_shots(dir / "G.WAX", palette(), keys);
        const auto after = sprlook_shots(dir / "A.WAX", palette(), keys);
        ASSERT_EQ(before.size(), after.size());
        // Two runs without pictures would have equal counts and pass the loop below, so a least
        // number is demanded as well.
        ASSERT_GE(before.size(), 8u);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].index, after[i].index) << i;

        // The first trip may lay the file out anew, so A.WAX is compared with G.WAX by drawing
        // alone. From waxin's own layout a second trip must change nothing, and here the bytes are
        // compared.
        ASSERT_EQ(run_in(dir, "waxout", {"A.WAX", "p.pal", "a"}).exit_code, 0);
        ASSERT_EQ(run_in(dir, "waxin", {"a/sprite.txt", "p.pal", "B.WAX"}).exit_code, 0);
        EXPECT_EQ(test::read_bytes(dir / "B.WAX"), test::read_bytes(dir / "A.WAX"));
    }
}

TEST(Sprites, TheDescriptionKeepsEveryFieldAndWhatTheSpriteShares) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::write_bytes(dir / "G.WAX", fixture());
    ASSERT_EQ(run_in(dir, "waxout", {"G.WAX", "p.pal", "g"}).exit_code, 0);
    const std::string text = test::read_file(dir / "g" / "sprite.txt");
    // The newline at the start of each text ties it to the beginning of a line. SAME with one
    // number names an earlier view of the same action, and with two an action and its view. Action
    // 1 holds s2, s0 and s1, which action 0 first used in views 7, 0 and 1, hence SAME 0 7, SAME 0
    // 0 and SAME 0 1.
    for (const char* line :
         {"\nWAX 0x00100100 7 -8 9\n", "\nACTION 0 100 100 12\n", "\nACTION 1 321 654 99\n",
          "\n  VIEW 0\n    FRAME cell000.png -5 -14 0\n    FRAME cell000.png -5 -14 1\n"
          "    FRAME cell001.png 3 -20 0\n  VIEW 1\n    FRAME cell002.png -6 -9 0\n  VIEW 2 SAME "
          "1\n",
          "\n  VIEW 4 SAME 0\n",
          "\n  VIEW 7\n    FRAME cell001.png 3 -20 0\n"
          "    FRAME cell000.png -5 -14 0\n",
          "\n  VIEW 31 SAME 1\n", "\n  VIEW 0 SAME 0 7\n  VIEW 1 SAME 0 0\n  VIEW 2 SAME 0 1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // Each distinct cell once.
    EXPECT_EQ(std::distance(test::fs::directory_iterator(dir / "g"), {}), 4);
    // waxin stores each shared structure once: 3 cells, 4 frames, 3 sequences.
    ASSERT_EQ(run_in(dir, "waxin", {"g/sprite.txt", "p.pal", "A.WAX"}).exit_code, 0);
    const Bytes a = test::read_bytes(dir / "A.WAX");
    // Bytes 4 to 15 are three little-endian 32-bit counts, the middle one being the frames: 4, as
    // the flipped frame counts apart from the plain one.
    EXPECT_EQ(Bytes(a.begin() + 4, a.begin() + 16), (Bytes{3, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
    // A picture used twice under two names, or the same frame twice, is one.
    test::fs::copy_file(dir / "g" / "cell000.png", dir / "g" / "again.png");
    // The two views name the pictures in opposite order. Once both pictures are known as one cell,
    // all four FRAME lines are one frame, and then both views are the same sequence of that frame
    // twice. The indentation is narrower than waxout's, and one line ends in a remark, so waxin
    // must take both.
    test::write_file(dir / "g" / "two.txt",
                     "WAX 0x00100100 0 0 0\nACTION 0 1 2 3\n VIEW 0\n  FRAME cell000.png 1 2 0\n"
                     "  FRAME again.png 1 2 0 # the same frame\n VIEW 1\n  FRAME again.png 1 2 0\n"
                     "  FRAME cell000.png 1 2 0\n");
    ASSERT_EQ(run_in(dir, "waxin", {"g/two.txt", "p.pal", "T.WAX"}).exit_code, 0);
    const Bytes t = test::read_bytes(dir / "T.WAX");
    // One each of cells, frames and sequences. Comparing by picture name instead of content would
    // give two cells.
    EXPECT_EQ(Bytes(t.begin() + 4, t.begin() + 16), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(Sprites, AViewAsAnAnimatedGif) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::write_bytes(dir / "G.WAX", fixture());
    // Without numbers after the output name, the GIF is of action 0, view 0.
    ASSERT_EQ(run_in(dir, "waxout", {"--gif", "G.WAX", "p.pal", "v.gif"}).exit_code, 0);
    // Action 0, view 0: frames (-5,-14) 10x14, the same flipped, (3,-20) 7x5:
    // a canvas from x -5 to 10 and y -20 to 0.
    const auto r = pictures_test::python(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.size[0], im.size[1], im.n_frames, im.info.get("duration"), im.info.get("loop"))
rows = []
for n in range(im.n_frames):
    im.seek(n)
    f = im.convert("RGBA")
    rows.append(" ".join("%d,%d,%d,%d" % f.getpixel((x, 19)) for x in range(3)))
print("|".join(rows))
)",
                                         {(dir / "v.gif").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Bytes pal = palette();
    // Row 19 of the canvas is the cell's row 13 (its top at y -14 = canvas 6).
    auto shown = [&](int frame, int x) {
        // The text Pillow should give for one pixel, worked out from figure(0) and not from the
        // tools' own output. The flipped frame keeps its place and reverses its ten columns, so
        // canvas column 0 shows cell column 9.
        auto f = figure(0);
        const int cx = frame == 1 ? 9 - x : x;
        // The third frame covers canvas columns 8 to 14 and rows 0 to 4, so these pixels lie
        // outside it. They must be clear, which also shows that the frame before was wiped and not
        // left standing.
        if (frame == 2) return std::string("0,0,0,0");
        const int i = f(cx, 13);
        if (i == 0) return std::string("0,0,0,0");
        // A 6-bit component times 4 is the 8-bit one here, so 63 gives 252. Frame 0, column 0 has
        // index 92, whose entry is (32, 33, 35), and the text is 128,132,140,255.
        return std::to_string(pal[3 * i] * 4) + "," + std::to_string(pal[3 * i + 1] * 4) + "," +
               std::to_string(pal[3 * i + 2] * 4) + ",255";
    };
    std::string rows;
    // Joined as the script prints them: spaces between pixels, a bar between frames.
    for (int n = 0; n < 3; ++n) {
        if (n) rows += "|";
        for (int x = 0; x < 3; ++x) rows += (x ? " " : "") + shown(n, x);
    }
    // 12 frames a second: 83 ms a frame, as GIF's hundredths give it (80 or 90).
    EXPECT_EQ(r.out, "15 20 3 80 0\n" + rows + "\n");
    // Action 1 has views 0 to 2, so view 3 is the first one refused and must leave no file, while
    // view 2 is the last that works.
    EXPECT_EQ(run_in(dir, "waxout", {"--gif", "G.WAX", "p.pal", "w.gif", "1", "3"}).exit_code, 3);
    EXPECT_FALSE(test::fs::exists(dir / "w.gif"));
    ASSERT_EQ(run_in(dir, "waxout", {"--gif", "G.WAX", "p.pal", "w.gif", "1", "2"}).exit_code, 0);
}

TEST(Sprites, ADamagedDescriptionIsRefusedWithItsLineAndNothingIsWritten) {
    const std::string head = "WAX 0x00100100 0 0 0\nACTION 0 1 2 3\n";
    const std::string frame = "  FRAME c.png 0 0 0\n";
    std::string views;
    for (int v = 0; v < 33; ++v) views += " VIEW " + std::to_string(v) + "\n" + frame;
    std::string frames = " VIEW 0\n";
    for (int f = 0; f < 33; ++f) frames += frame;
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"ACTION 0 1 2 3\n", "line 1: the first line must be WAX"},
        {"WAX 1 2 3\n", "line 1: WAX takes"},
        {head, "line 3: the last action has no view"},
        {head + " VIEW 0\n", "line 4: the last view has no frame"},
        {head + " VIEW 1\n" + frame, "line 3: views are numbered"},
        {head + " VIEW 0 SAME 0\n", "line 3: SAME names no view given before"},
        {head + " VIEW 0\n" + frame + " VIEW 1 SAME 1 0\n", "line 5: SAME names no view"},
        {head + " VIEW 0\n" + frame + " VIEW 1 SAME 0\n" + frame, "line 6: a view that is SAME"},
        {head + " VIEW 0\n  FRAME ../c.png 0 0 0\n", "line 4: a picture's name"},
        {head + " VIEW 0\n  FRAME c.txt 0 0 0\n", "line 4: a picture's name"},
        {head + " VIEW 0\n  FRAME c.png 0 0 2\n", "line 4: FRAME takes"},
        {head + " VIEW 0\n  FRAME c.png 0 99999999999 0\n", "line 4: FRAME takes"},
        {head + views, "line 67: more than 32 views"},
        {head + frames, "line 36: more than 32 frames"},
        {head + " VIEW 0\n" + frame + "ACTION 2 1 2 3\n", "line 5: actions are numbered"},
        {head + " VIEW 0\n" + frame + "FRAMES\n", "line 5: is none of"},
        {head + " VIEW 0\n  FRAME missing.png 0 0 0\n", "missing.png cannot be read"},
        {head + " VIEW 0\n  FRAME bad.png 0 0 0\n", "bad.png is not a BMP or PNG picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        test::write_bytes(dir / "p.pal", palette());
        // An empty file is no picture either, yet the cases that name c.png expect a message about
        // the description. Faults in the text must therefore be reported even though the picture
        // is unusable.
        test::write_bytes(dir / "c.png", {});
        test::write_file(dir / "bad.png", "no picture");
        ASSERT_EQ(run_in(dir, "fmeout", {"/dev/null", "p.pal", "x.png"}).exit_code, 2);
        test::write_file(dir / "sprite.txt", c.text);
        // Refusal is tried both ways: an existing output must keep its bytes, and a name not yet
        // taken must stay unused.
        test::write_file(dir / "OLD.WAX", "old");
        auto r = run_in(dir, "waxin", {"sprite.txt", "p.pal", "OLD.WAX"});
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(test::read_file(dir / "OLD.WAX"), "old");
        r = run_in(dir, "waxin", {"sprite.txt", "p.pal", "NEW.WAX"});
        EXPECT_FALSE(test::fs::exists(dir / "NEW.WAX"));
    }
}

TEST(Sprites, DirectoriesOfSpritesBothWays) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::fs::create_directory(dir / "in");
    test::write_bytes(dir / "in" / "GUARD.WAX", fixture());
    const Bytes whole = fixture();
    // Cut from a whole sprite, so the fixture must stay at least 400 bytes long for this range to
    // exist. The lower-case extension has to be found too.
    test::write_bytes(dir / "in" / "torn.wax", Bytes(whole.begin(), whole.begin() + 400));
    auto r = run_in(dir, "waxout", {"in", "p.pal", "out"});
    // One bad sprite makes the run end with 3 and is named, but the good one beside it is still
    // written, and no directory is left for the bad one.
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("torn.wax"), std::string::npos) << r.err;
    EXPECT_TRUE(test::fs::exists(dir / "out" / "GUARD" / "sprite.txt"));
    EXPECT_FALSE(test::fs::exists(dir / "out" / "torn"));
    r = run_in(dir, "waxin", {"out", "p.pal", "back"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_same_drawing(fixture(), test::read_bytes(dir / "back" / "GUARD.WAX"));
    // A sprite's own directory stands for its sprite.txt.
    r = run_in(dir, "waxin", {"out/GUARD", "p.pal", "ONE.WAX"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The output depends on the sprite alone, not on whether it was converted singly or with its
    // directory.
    EXPECT_EQ(test::read_bytes(dir / "ONE.WAX"), test::read_bytes(dir / "back" / "GUARD.WAX"));
}

}  // namespace

namespace {

TEST(Sprites, PicturesOfPillowAndImageMagickShowInSprlookAsTheirNearestColours) {
    // Missing tools fail this test; it does not skip.
    ASSERT_TRUE(test::fs::exists(pictures_test::kPython) &&
                test::fs::exists(pictures_test::kConvert))
        << "python3-pil and imagemagick are installed by ./run";
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    // The script is given the directory and the palette. From its output the test reads a name,
    // width and height for each picture, and later a NAME.expect file with one palette index per
    // pixel.
    const auto made = test::run(
        {pictures_test::kPython,
         (test::fs::path(BRELK_SOURCE_DIR) / "tests/pictures/sprite_pictures.py").string(),
         dir.path().string(), (dir / "p.pal").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    struct Shown {
        std::string name;
        int w, h, x, y;
        bool flip;
    };
    std::vector<Shown> frames;
    std::istringstream lines(made.out);
    // Insertion x, y and flip for each picture, in the order the script prints them. The check in
    // the loop keeps a fourth line from reading past this table.
    const int inserts[3][3] = {{-12, -20, 0}, {-8, -18, 0}, {3, -40, 1}};
    for (Shown s; lines >> s.name >> s.w >> s.h;) {
        ASSERT_LT(frames.size(), 3u);
        const int* at = inserts[frames.size()];
        s.x = at[0], s.y = at[1], s.flip = at[2] == 1;
        frames.push_back(s);
    }
    ASSERT_EQ(frames.size(), 3u);
    std::string text = "WAX 0x00100100 0 0 0\nACTION 0 100 100 10\n VIEW 0\n";
    for (const Shown& s : frames)
        text += "  FRAME " + s.name + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " " +
                (s.flip ? "1" : "0") + "\n";
    test::write_file(dir / "sprite.txt", text);
    const auto r = run_in(dir, "waxin", {"sprite.txt", "p.pal", "M.WAX"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Playing, then paused on frame 0, then a step to frame 1 and to frame 2.
    const auto shots = sprlook_shots(dir / "M.WAX", palette(), "{Space} {Space} {Space} {Esc}");
    ASSERT_GE(shots.size(), 4u);
    // The checker's colours: the palette's darkest (0) and brightest (255) entries.
    constexpr int kAx = 319, kAy = 239;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const Shown& s = frames[n];
        SCOPED_TRACE(s.name);
        const Bytes want = test::read_bytes(dir / (s.name + ".expect"));
        // The loops below index this data by the printed size, so the two must agree first.
        ASSERT_EQ(want.size(), static_cast<std::size_t>(s.w * s.h));
        int wrong = 0, clear = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                // The expected pixels are rows from the top, unflipped; for a flipped frame the
                // column is counted from the right edge.
                int v = want[y * s.w + (s.flip ? s.w - 1 - x : x)];
                // Clear pixels show the checker of 4 by 4 squares, counted from the picture's own
                // top-left corner: (0, 0) is 0, (4, 0) is 255 and (4, 4) is 0 again. The comma
                // keeps the count under the same if.
                if (v == 0) v = (x / 4 + y / 4) % 2 ? 255 : 0, ++clear;
                // Shot 0 is the playing view, so frame n is in shot n + 1. The insertion point is
                // added to the anchor: the first picture starts at (319 - 12, 239 - 20) = (307,
                // 219).
                const int got = shots[n + 1].at(kAx + s.x + x, kAy + s.y + y);
                // All mismatches are counted, but the first five alone are printed, so a shifted
                // picture does not flood the log.
                if (got != v && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << got << ", not " << v;
            }
        EXPECT_EQ(wrong, 0);
        // The soft edge's outer half is clear.
        if (n == 0) {
            EXPECT_GT(clear, 40);
        }
    }
}

}  // namespace
