// objlook as a user runs it: headless, keys from a script, the pictures read
// back from its screenshots. The cube's faces each have a hue of their own
// (a palette of six ramps), so that a pixel tells which face it shows
// whatever the light made of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/objects/fixtures.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace {

using fixtures::Bytes;

// Ramps of 16 entries from 16 on: red, green, blue, yellow, cyan, magenta;
// each face's colour the brightest of its ramp. Entry 255 white, 0 black.
enum Hue { None, Red, Green, Blue, Yellow, Cyan, Magenta, White, Other };
const int kFaceColours[6] = {31, 47, 63, 79, 95, 111};  // near far top bottom left right

Bytes ramps() {
    static const int rgb[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    Bytes p(768, 0);
    for (int h = 0; h < 6; ++h)
        for (int k = 0; k < 16; ++k) {
            const int i = 16 + 16 * h + k, f = (k + 1) * 63 / 16;
            for (int c = 0; c < 3; ++c) p[3 * i + c] = static_cast<std::uint8_t>(rgb[h][c] * f);
        }
    p[3 * 255] = p[3 * 255 + 1] = p[3 * 255 + 2] = 63;
    return p;
}

Hue hue(const test::Image& shot, int x, int y) {
    const test::Rgb c = shot.colour(x, y);
    const bool r = c[0] > 0, g = c[1] > 0, b = c[2] > 0;
    if (!r && !g && !b) return None;
    if (r && g && b) return White;
    if (r && !g && !b) return Red;
    if (!r && g && !b) return Green;
    if (!r && !g && b) return Blue;
    if (r && g && !b) return Yellow;
    if (!r && g && b) return Cyan;
    return Magenta;
}

struct Seen {
    test::RunResult run;
    std::vector<test::Image> shots;
};

Seen look(const std::string& object, const std::string& keys,
          const std::map<std::string, Bytes>& extra = {}) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::fs::create_directories(dir / "dark");
    test::write_file(dir / "dark" / "CUBE.3DO", object);
    test::write_bytes(dir / "p.pal", ramps());
    for (const auto& [name, bytes] : extra) {
        test::fs::create_directories((dir / name).parent_path());
        test::write_bytes(dir / name, bytes);
    }
    Seen s;
    s.run = test::run({test::program("objlook").string(), "dark\\CUBE.3DO", "p.pal"},
                      {.cwd = dir.path(),
                       .env = {{"BRELK_KEYS", keys},
                               {"BRELK_KEYS_FILE", std::nullopt},
                               {"BRELK_SCREENSHOTS", (dir / "shots").string()}},
                       .timeout_s = 20});
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) s.shots.push_back(*image);
    return s;
}

std::string cube() {
    return fixtures::cube_3do(false, false, kFaceColours);
}

// What the picture holds: the count of each hue's pixels and the box of
// all that are not black.
struct Summary {
    std::map<Hue, int> count;
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
Summary summary(const test::Image& shot) {
    Summary s;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const Hue h = hue(shot, x, y);
            ++s.count[h];
            if (h == None) continue;
            s.left = std::min(s.left, x), s.right = std::max(s.right, x);
            s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
        }
    return s;
}

int shot_pixels(const test::Image& shot) {
    return shot.width * shot.height;
}

// The only hue besides black, and the picture centred on the screen's middle.
void expect_one_face(const test::Image& shot, Hue want) {
    const Summary s = summary(shot);
    EXPECT_EQ(s.count.size(), 2u);
    EXPECT_GT(s.count.count(want) ? s.count.at(want) : 0, 10000);
    EXPECT_EQ(hue(shot, 320, 240), want);
    EXPECT_NEAR((s.left + s.right) / 2.0, 319.5, 1.0);
    EXPECT_NEAR((s.top + s.bottom) / 2.0, 239.5, 1.0);
    EXPECT_NEAR(s.right - s.left, s.bottom - s.top, 2);  // a square face on
}

TEST(Objlook, TheCubeFromTwoAnglesInItsFacesColours) {
    // First seen from the front: the near face alone, full on, in its own colour.
    Seen s = look(cube(), "{Right} {Right} {Right} {Right} {Right} {Right} {Esc}");
    ASSERT_EQ(s.run.exit_code, 0) << s.run.out << s.run.err;
    ASSERT_EQ(s.shots.size(), 7u);
    expect_one_face(s.shots[0], Red);
    EXPECT_EQ(s.shots[0].at(320, 240), kFaceColours[0]);
    // Turned 45 degrees right: the left face has come round to the left of
    // the middle, the near face lies right of it.
    const test::Image& half = s.shots[3];
    EXPECT_EQ(hue(half, 300, 240), Cyan);
    EXPECT_EQ(hue(half, 340, 240), Red);
    Summary hs = summary(half);
    EXPECT_EQ(hs.count.size(), 3u);  // black, cyan, red
    EXPECT_NEAR(hs.count[Cyan], hs.count[Red], hs.count[Red] / 50);
    // Turned 90 degrees: the left face full on.
    expect_one_face(s.shots[6], Cyan);
    EXPECT_EQ(s.shots[6].at(320, 240), kFaceColours[4]);
}

TEST(Objlook, FlippedYTurnsTheCubeOver) {
    // Six steps down bring the top (Y = -4, up in the game) to the viewer;
    // with Y flipped the bottom comes instead.
    const std::string down = "{Down} {Down} {Down} {Down} {Down} {Down}";
    Seen plain = look(cube(), down + " {Esc}");
    ASSERT_EQ(plain.run.exit_code, 0) << plain.run.err;
    ASSERT_EQ(plain.shots.size(), 7u);
    expect_one_face(plain.shots[6], Blue);
    // Half way, the top shows above the near face.
    EXPECT_EQ(hue(plain.shots[3], 320, 220), Blue);
    EXPECT_EQ(hue(plain.shots[3], 320, 260), Red);
    Seen flipped = look(cube(), "y " + down + " {Esc}");
    ASSERT_EQ(flipped.run.exit_code, 0) << flipped.run.err;
    ASSERT_EQ(flipped.shots.size(), 8u);
    expect_one_face(flipped.shots[1], Red);
    expect_one_face(flipped.shots[7], Yellow);
    EXPECT_EQ(hue(flipped.shots[4], 320, 220), Yellow);
}

TEST(Objlook, WireframeZoomAndInfo) {
    Seen s = look(cube(), "w w + i {Esc}");
    ASSERT_EQ(s.run.exit_code, 0) << s.run.err;
    ASSERT_EQ(s.shots.size(), 5u);
    Summary filled = summary(s.shots[0]), wire = summary(s.shots[1]), zoomed = summary(s.shots[3]);
    // Edges only: the middle is empty, the outline in the faces' colours.
    EXPECT_EQ(hue(s.shots[1], 320, 240), None);
    const int edges = shot_pixels(s.shots[1]) - wire.count[None];
    EXPECT_GT(edges, 400);
    EXPECT_LT(edges, filled.count[Red] / 10);
    EXPECT_EQ(wire.left, filled.left);
    // Zoomed by 1.25.
    EXPECT_NEAR(zoomed.right - zoomed.left, 1.25 * (filled.right - filled.left), 3);
    EXPECT_EQ(test::text_at(s.shots[4], 4, 4, 20, 255), "dark\\CUBE.3DO");
    EXPECT_EQ(test::text_at(s.shots[4], 4, 13, 50, 255), "CUBE  Objects 1  Vertices 8  Polygons 6");
}

TEST(Objlook, TexturedFacesShowTheirTextureWhenFound) {
    // Left half green (47), right half magenta (111), whatever the row.
    const Bytes bm = fixtures::simple_bm(8, 8, [](int x, int) { return x < 4 ? 47 : 111; });
    const std::string object = fixtures::cube_3do(true, false, kFaceColours);
    Seen found = look(object, "{Esc}", {{"textures/CRATE.BM", bm}});
    ASSERT_EQ(found.run.exit_code, 0) << found.run.err;
    ASSERT_EQ(found.shots.size(), 1u);
    EXPECT_EQ(found.shots[0].at(290, 240), 47);
    EXPECT_EQ(found.shots[0].at(350, 240), 111);
    Seen missing = look(object, "{Esc}");
    ASSERT_EQ(missing.run.exit_code, 0) << missing.run.err;
    expect_one_face(missing.shots[0], Red);
}

TEST(Objlook, DamagedObjectsAreRefusedAtOnce) {
    std::string bad_index = cube();
    bad_index.replace(bad_index.find(" 0: 0 1 2 3"), 11, " 0: 0 1 2 9");
    std::string huge = cube();
    huge.replace(huge.find("VERTICES 8\r\n 0:"), 10, "VERTICES 2147483647");
    std::string huge_quads = cube() + "OBJECT \"X\"\r\nQUADS 99999999\r\n";
    // More polygons than a redraw may take: 40000 triangles of three vertices.
    std::string many = cube() +
                       "OBJECT \"MANY\"\r\nVERTICES 3\r\n 0: 0 0 0\r\n 1: 1 0 0\r\n"
                       " 2: 0 1 0\r\nTRIANGLES 40000\r\n";
    for (int i = 0; i < 40000; ++i) many += " " + std::to_string(i) + ": 0 1 2 5 FLAT\r\n";
    const struct {
        const char* name;
        std::string file;
        const char* why;
    } cases[] = {{"bad vertex index", bad_index, "names vertex 9 of 8"},
                 {"huge vertex count", huge, "more than the file can hold"},
                 {"huge quad count", huge_quads, "more than the file can hold"},
                 {"more polygons than drawn", many, "40006 polygons, more than 32768"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen s = look(c.file, "x");
        EXPECT_EQ(s.run.exit_code, 50) << s.run.out;
        EXPECT_NE(s.run.out.find("CUBE.3DO is not a 3D object"), std::string::npos) << s.run.out;
        EXPECT_NE(s.run.out.find(c.why), std::string::npos) << s.run.out;
        EXPECT_TRUE(s.shots.empty());
    }
}

}  // namespace
