// 3do2obj and lev2obj as a modder runs them: the OBJ and MTL they write
// read back by a small parser of the test's own, checked against the
// fixture's vertices and faces as formats.md lays them out, Y turned up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/objects/fixtures.hpp"
#include "tests/support/png.hpp"
#include "tests/support/support.hpp"

namespace {

using P3 = std::array<double, 3>;

struct ObjFace {
    std::string group, material;
    std::vector<P3> corners;
    std::vector<std::array<double, 2>> uvs;
};
struct ObjFile {
    std::string mtllib;
    std::vector<P3> v;
    std::vector<ObjFace> faces;
    std::set<std::string> groups;
};
struct MtlEntry {
    P3 kd{};
    std::string map;
};

// OBJ as the format has it: v, vt, g, usemtl, mtllib and f with v/vt corners.
ObjFile parse_obj(const std::string& text) {
    ObjFile o;
    std::vector<std::array<double, 2>> vt;
    std::string group, material;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "v") {
            P3 p{};
            w >> p[0] >> p[1] >> p[2];
            o.v.push_back(p);
        } else if (key == "vt") {
            std::array<double, 2> t{};
            w >> t[0] >> t[1];
            vt.push_back(t);
        } else if (key == "g") {
            w >> group;
            o.groups.insert(group);
        } else if (key == "usemtl") {
            w >> material;
        } else if (key == "mtllib") {
            w >> o.mtllib;
        } else if (key == "f") {
            ObjFace f{group, material, {}, {}};
            for (std::string c; w >> c;) {
                const int vi = std::stoi(c);
                EXPECT_GE(vi, 1);
                EXPECT_LE(vi, static_cast<int>(o.v.size()));
                f.corners.push_back(o.v[static_cast<std::size_t>(vi - 1)]);
                if (const auto slash = c.find('/'); slash != std::string::npos) {
                    const int ti = std::stoi(c.substr(slash + 1));
                    EXPECT_LE(ti, static_cast<int>(vt.size()));
                    f.uvs.push_back(vt[static_cast<std::size_t>(ti - 1)]);
                }
            }
            o.faces.push_back(f);
        }
    }
    return o;
}

std::map<std::string, MtlEntry> parse_mtl(const std::string& text) {
    std::map<std::string, MtlEntry> m;
    std::string name;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "newmtl")
            w >> name, m[name];
        else if (key == "Kd")
            w >> m[name].kd[0] >> m[name].kd[1] >> m[name].kd[2];
        else if (key == "map_Kd")
            w >> m[name].map;
    }
    return m;
}

bool same(const P3& a, const P3& b, double within = 1e-6) {
    return std::fabs(a[0] - b[0]) < within && std::fabs(a[1] - b[1]) < within &&
           std::fabs(a[2] - b[2]) < within;
}

// The game's point with Y turned up by half a turn about X: the game's X
// east, Y down and Z north are a right-handed frame, as OBJ's are, so a
// turn (not a mirror) takes one to the other: (x, -y, -z).
P3 up(const double p[3]) {
    return {p[0], -p[1], -p[2]};
}

P3 minus(const P3& a, const P3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// True when face lists the points in order or in reverse order, from any corner.
bool cycle_of(const std::vector<P3>& face, const std::vector<P3>& points, bool reversed) {
    const std::size_t n = points.size();
    if (face.size() != n) return false;
    for (std::size_t s = 0; s < n; ++s) {
        bool all = true;
        for (std::size_t k = 0; k < n && all; ++k)
            all = same(face[k], points[reversed ? (s + n - k) % n : (s + k) % n]);
        if (all) return true;
    }
    return false;
}

P3 kd_of(int index) {
    const auto p = fixtures::palette();
    return {p[3 * index] / 63.0, p[3 * index + 1] / 63.0, p[3 * index + 2] / 63.0};
}

test::RunResult tool(const std::string& name, const std::vector<std::string>& args,
                     const test::TempDir& dir) {
    std::vector<std::string> argv = {test::program(name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, {.cwd = dir.path()});
}

// Texture pixel (x, y from the top) of the crate: a pattern of four colours.
int crate(int x, int y) {
    return 100 + (x / 2) + 2 * (y / 2);
}

TEST(Threedo2obj, VerticesFacesGroupsAndMaterialsOfTheCubeWithYUp) {
    test::TempDir dir;
    test::fs::create_directories(dir / "dark");
    test::write_file(dir / "dark" / "CUBE.3DO", fixtures::cube_3do(true, true));
    test::write_bytes(dir / "dark" / "CUBE.PAL", fixtures::palette());
    test::fs::create_directories(dir / "textures");
    test::write_bytes(dir / "textures" / "CRATE.BM", fixtures::simple_bm(4, 4, crate));
    test::fs::create_directories(dir / "out");
    auto r = tool("3do2obj", {"dark\\CUBE.3DO", "out/cube.obj"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ObjFile obj = parse_obj(test::read_file(dir / "out" / "cube.obj"));
    EXPECT_EQ(obj.mtllib, "cube.mtl");
    EXPECT_EQ(obj.groups, (std::set<std::string>{"BOX", "FIN"}));
    ASSERT_EQ(obj.v.size(), 11u);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(same(obj.v[i], up(fixtures::kCube[i]))) << i;
    // Not mirrored: as on a map seen from above, east (corner 0 to 1) turned
    // towards north (corner 0 to 4) is a turn about the upward axis.
    const P3 east = minus(obj.v[1], obj.v[0]), north = minus(obj.v[4], obj.v[0]);
    EXPECT_GT(cross(east, north)[1], 0);
    const auto mtl = parse_mtl(test::read_file(dir / "out" / "cube.mtl"));
    ASSERT_EQ(obj.faces.size(), 7u);
    for (int q = 0; q < 6; ++q) {
        SCOPED_TRACE(fixtures::kQuads[q].side);
        const ObjFace& f = obj.faces[q];
        EXPECT_EQ(f.group, "BOX");
        std::vector<P3> points;
        for (int k : fixtures::kQuads[q].v) points.push_back(up(fixtures::kCube[k]));
        // Turned, not mirrored: the corners in their order, facing as they did.
        EXPECT_TRUE(cycle_of(f.corners, points, false));
        ASSERT_TRUE(mtl.contains(f.material)) << f.material;
        if (q == 0) {
            EXPECT_EQ(mtl.at(f.material).map, "CRATE.png");
            EXPECT_EQ(f.uvs.size(), 4u);
        } else {
            EXPECT_TRUE(same(mtl.at(f.material).kd, kd_of(fixtures::kQuads[q].colour), 1e-3));
            EXPECT_EQ(mtl.at(f.material).map, "");
        }
    }
    // The top (Y = -4 in the game) is up: its corners all at Y = 4.
    for (const P3& c : obj.faces[2].corners) EXPECT_DOUBLE_EQ(c[1], 4);
    EXPECT_EQ(obj.faces[6].group, "FIN");
    EXPECT_TRUE(same(mtl.at(obj.faces[6].material).kd, kd_of(70), 1e-3));
    // The texture as a PNG beside the OBJ, in the palette's colours (times 4).
    const auto png = test::read_png(dir / "out" / "CRATE.png");
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, 4);
    ASSERT_EQ(png->height, 4);
    const auto pal = fixtures::palette();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int c = crate(x, y);
            EXPECT_EQ(png->colour(x, y), (test::Rgb{static_cast<std::uint8_t>(pal[3 * c] * 4),
                                                    static_cast<std::uint8_t>(pal[3 * c + 1] * 4),
                                                    static_cast<std::uint8_t>(pal[3 * c + 2] * 4)}))
                << x << "," << y;
        }
}

TEST(Threedo2obj, CoordinatesKeepEveryDigitTheFileGives) {
    const P3 given[3] = {{12345.67, -250000.25, 999999.99}, {-0.01, 0, 7654.32}, {1, 2, 3}};
    std::string s = "3DO 1.2\nOBJECTS 1\nOBJECT \"FAR\"\nVERTICES 3\n";
    for (int i = 0; i < 3; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, " %d: %.2f %.2f %.2f\n", i, given[i][0], given[i][1],
                      given[i][2]);
        s += line;
    }
    s += "TRIANGLES 1\n 0: 0 1 2 5 FLAT\n";
    test::TempDir dir;
    test::write_file(dir / "FAR.3DO", s);
    auto r = tool("3do2obj", {"FAR.3DO", "far.obj", "none.pal"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "far.obj"));
    ASSERT_EQ(obj.v.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const double p[3] = {given[i][0], given[i][1], given[i][2]};
        EXPECT_TRUE(same(obj.v[i], up(p), 1e-6)) << i;
    }
}

TEST(Threedo2obj, TexturesWhoseNamesOBJWouldMakeAlikeKeepTheirOwnPictures) {
    // A$B.BM and A_B.BM both become A_B in OBJ's names: each keeps its own
    // material and picture.
    std::string s = "3DO 1.2\nOBJECTS 2\nTEXTURES 2\n TEXTURE: A$B.BM\n TEXTURE: A_B.BM\n";
    for (int t = 0; t < 2; ++t)
        s += "OBJECT \"O" + std::to_string(t) + "\"\nTEXTURE " + std::to_string(t) +
             "\nVERTICES 3\n 0: 0 0 0\n 1: 1 0 0\n 2: 0 1 0\nTRIANGLES 1\n 0: 0 1 2 5 TEXTURE\n"
             "TEXTURE VERTICES 3\n 0: 0 0\n 1: 1 0\n 2: 0 1\nTEXTURE TRIANGLES 1\n 0: 0 1 2\n";
    test::TempDir dir;
    test::write_file(dir / "AB.3DO", s);
    test::write_bytes(dir / "p.pal", fixtures::palette());
    test::write_bytes(dir / "A$B.BM", fixtures::simple_bm(2, 2, [](int, int) { return 100; }));
    test::write_bytes(dir / "A_B.BM", fixtures::simple_bm(2, 2, [](int, int) { return 103; }));
    auto r = tool("3do2obj", {"AB.3DO", "ab.obj", "p.pal"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "ab.obj"));
    const auto mtl = parse_mtl(test::read_file(dir / "ab.mtl"));
    ASSERT_EQ(obj.faces.size(), 2u);
    const std::string first = mtl.at(obj.faces[0].material).map;
    const std::string second = mtl.at(obj.faces[1].material).map;
    EXPECT_NE(obj.faces[0].material, obj.faces[1].material);
    ASSERT_NE(first, second);
    const auto pal = fixtures::palette();
    const int want[2] = {100, 103};
    int k = 0;
    for (const std::string& png : {first, second}) {
        const auto image = test::read_png(dir / png);
        ASSERT_TRUE(image.has_value()) << png;
        const int c = want[k++];
        EXPECT_EQ(image->colour(0, 0), (test::Rgb{static_cast<std::uint8_t>(pal[3 * c] * 4),
                                                  static_cast<std::uint8_t>(pal[3 * c + 1] * 4),
                                                  static_cast<std::uint8_t>(pal[3 * c + 2] * 4)}))
            << png;
    }
}

TEST(Threedo2obj, AMissingTextureKeepsTheColourAndIsSaidSo) {
    test::TempDir dir;
    test::write_file(dir / "CUBE.3DO", fixtures::cube_3do(true));
    test::write_bytes(dir / "CUBE.PAL", fixtures::palette());
    auto r = tool("3do2obj", {"CUBE.3DO", "cube.obj"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("CRATE.BM"), std::string::npos) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "cube.obj"));
    const auto mtl = parse_mtl(test::read_file(dir / "cube.mtl"));
    ASSERT_EQ(obj.faces.size(), 6u);
    EXPECT_TRUE(same(mtl.at(obj.faces[0].material).kd, kd_of(10), 1e-3));
    EXPECT_TRUE(obj.faces[0].uvs.empty());
}

TEST(Threedo2obj, DamagedObjectsAreRefusedAndNothingWritten) {
    std::string bad_index = fixtures::cube_3do(false);
    bad_index.replace(bad_index.find(" 0: 0 1 2 3 10"), 14, " 0: 0 1 2 8 10");
    std::string huge = fixtures::cube_3do(false);
    huge.replace(huge.find("QUADS 6"), 7, "QUADS 2000000000");
    std::string bad_colour = fixtures::cube_3do(false);
    bad_colour.replace(bad_colour.find(" 0: 0 1 2 3 10"), 14, " 0: 0 1 2 3 300");
    const struct {
        const char* name;
        std::string file;
        const char* why;
    } cases[] = {
        {"vertex index past the object's", bad_index, "names vertex 8 of 8"},
        {"huge count", huge, "more than the file can hold"},
        {"colour past 255", bad_colour, "colour"},
        {"no header", "OBJECT \"X\"\n", "no 3DO header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_file(dir / "BAD.3DO", c.file);
        auto r = tool("3do2obj", {"BAD.3DO", "bad.obj"}, dir);
        EXPECT_EQ(r.exit_code, 40);
        EXPECT_NE(r.err.find("BAD.3DO"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(test::fs::exists(dir / "bad.obj"));
        EXPECT_FALSE(test::fs::exists(dir / "bad.mtl"));
    }
}

// Two rooms side by side and a sector whose walls do not close: room A
// (0..32 x 0..32, floor 0, ceiling -16) adjoins room B (32..48, floor -4,
// ceiling -12): from A, B's higher floor and lower ceiling show a bottom and
// a top part of the wall between them.
std::string two_rooms() {
    std::string s =
        "LEV 2.1\nLEVELNAME ROOMS\nPALETTE ROOMS.PAL\nTEXTURES 3\n TEXTURE: WALL.BM\n"
        " TEXTURE: FLOOR.BM\n TEXTURE: SKY.BM\nNUMSECTORS 3\n";
    auto sector = [&](int n, const char* name, double floor, double ceiling,
                      const std::vector<std::pair<double, double>>& v,
                      const std::vector<int>& adjoin, bool open) {
        s += "SECTOR " + std::to_string(n) + "\n NAME " + name + "\n AMBIENT 20\n";
        s += " FLOOR TEXTURE 1 0.00 0.00 4\n FLOOR ALTITUDE " + std::to_string(floor) + "\n";
        s += " CEILING TEXTURE 2 0.00 0.00 4\n CEILING ALTITUDE " + std::to_string(ceiling) + "\n";
        s += " SECOND ALTITUDE 0.00\n FLAGS 0 0 0\n LAYER 0\n VERTICES " +
             std::to_string(v.size()) + "\n";
        for (auto [x, z] : v) s += "  X: " + std::to_string(x) + " Z: " + std::to_string(z) + "\n";
        const std::size_t walls = open ? v.size() - 1 : v.size();
        s += " WALLS " + std::to_string(walls) + "\n";
        for (std::size_t w = 0; w < walls; ++w)
            s += "  WALL LEFT: " + std::to_string(w) +
                 " RIGHT: " + std::to_string((w + 1) % v.size()) +
                 " MID: 0 0.00 0.00 0 TOP: 0 0.00 0.00 0 BOT: 0 0.00 0.00 0 SIGN: -1 0.00 0.00 "
                 "ADJOIN: " +
                 std::to_string(adjoin[w]) + " MIRROR: -1 WALK: -1 FLAGS: 0 0 0 LIGHT: 0\n";
    };
    sector(0, "roomA", 0, -16, {{0, 0}, {32, 0}, {32, 32}, {0, 32}}, {-1, 1, -1, -1}, false);
    sector(1, "roomB", -4, -12, {{32, 0}, {48, 0}, {48, 32}, {32, 32}}, {-1, -1, -1, 0}, false);
    sector(2, "broken", 0, -8, {{100, 0}, {110, 0}, {110, 10}}, {-1, -1, -1}, true);
    return s;
}

TEST(Lev2obj, FloorsCeilingsAndVisibleWallPartsOfEachSectorWithYUp) {
    test::TempDir dir;
    test::fs::create_directories(dir / "dark");
    test::write_file(dir / "dark" / "ROOMS.LEV", two_rooms());
    test::write_bytes(dir / "dark" / "ROOMS.PAL", fixtures::palette());
    test::fs::create_directories(dir / "textures");
    test::write_bytes(dir / "textures" / "WALL.BM", fixtures::simple_bm(8, 16, crate));
    test::write_bytes(dir / "textures" / "SKY.BM", fixtures::simple_bm(4, 4, crate));
    auto r = tool("lev2obj", {"dark\\ROOMS.LEV", "rooms.obj"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The open sector is named; FLOOR.BM is missing.
    EXPECT_NE(r.err.find("sector 2 (\"broken\") skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FLOOR.BM"), std::string::npos) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "rooms.obj"));
    const auto mtl = parse_mtl(test::read_file(dir / "rooms.mtl"));
    EXPECT_EQ(obj.groups, (std::set<std::string>{"roomA", "roomB"}));
    std::map<std::string, std::vector<const ObjFace*>> by_group;
    for (const ObjFace& f : obj.faces) by_group[f.group].push_back(&f);
    // A: floor, ceiling, three solid walls, a bottom and a top part.
    // B: floor, ceiling, three solid walls; A's wall parts face A only.
    ASSERT_EQ(by_group["roomA"].size(), 7u);
    ASSERT_EQ(by_group["roomB"].size(), 5u);
    const ObjFace& floor_a = *by_group["roomA"][0];
    const ObjFace& ceiling_a = *by_group["roomA"][1];
    // Altitudes grow downwards: the floor at Y 0, the ceiling at Y 16; the
    // level's north towards -Z, so that the map is not mirrored.
    const std::vector<P3> square = {{0, 0, 0}, {32, 0, 0}, {32, 0, -32}, {0, 0, -32}};
    EXPECT_TRUE(cycle_of(floor_a.corners, square, false) ||
                cycle_of(floor_a.corners, square, true));
    for (const P3& c : ceiling_a.corners) EXPECT_DOUBLE_EQ(c[1], 16);
    for (const P3& c : by_group["roomB"][0]->corners) EXPECT_DOUBLE_EQ(c[1], 4);
    // The floor faces up and the ceiling down (their normals' Y).
    auto normal_y = [](const ObjFace& f) {
        double y = 0;
        for (std::size_t i = 0; i < f.corners.size(); ++i) {
            const P3& p = f.corners[i];
            const P3& q = f.corners[(i + 1) % f.corners.size()];
            y += p[2] * q[0] - p[0] * q[2];
        }
        return y;
    };
    EXPECT_GT(normal_y(floor_a), 0);
    EXPECT_LT(normal_y(ceiling_a), 0);
    // The wall parts on X = 32 of room A: from Y 0 to 4 and from 12 to 16.
    std::set<std::pair<double, double>> parts;
    for (const ObjFace* f : by_group["roomA"]) {
        double lo = 1e9, hi = -1e9;
        bool on_x32 = true;
        for (const P3& c : f->corners)
            lo = std::min(lo, c[1]), hi = std::max(hi, c[1]), on_x32 &= c[0] == 32;
        if (on_x32) parts.insert({lo, hi});
    }
    EXPECT_EQ(parts, (std::set<std::pair<double, double>>{{0, 4}, {12, 16}}));
    // Materials: the walls' and the ceiling's textures, the floor untextured.
    EXPECT_EQ(mtl.at(by_group["roomA"][2]->material).map, "WALL.png");
    EXPECT_EQ(mtl.at(ceiling_a.material).map, "SKY.png");
    EXPECT_EQ(mtl.at(floor_a.material).map, "");
    EXPECT_TRUE(test::fs::exists(dir / "WALL.png"));
    EXPECT_TRUE(test::fs::exists(dir / "SKY.png"));
}

TEST(Lev2obj, WallPartsEndAtTheSectorsOwnFloorAndCeiling) {
    // A room (floor 0, ceiling -16) between a loft wholly above it (floor
    // -20) on the east and a pit wholly below it (ceiling 4) on the west:
    // from the room, each of those walls shows whole, from Y 0 to 16.
    std::string lev = "LEV 2.1\nLEVELNAME STACK\nTEXTURES 0\nNUMSECTORS 3\n";
    auto sector = [&](const char* name, double floor, double ceiling, double x0, double x1,
                      int east, int west) {
        lev += std::string("SECTOR 0\n NAME ") + name + "\n FLOOR ALTITUDE " +
               std::to_string(floor) + "\n CEILING ALTITUDE " + std::to_string(ceiling) +
               "\n VERTICES 4\n";
        for (auto [x, z] :
             std::vector<std::pair<double, double>>{{x0, 0}, {x1, 0}, {x1, 32}, {x0, 32}})
            lev += "  X: " + std::to_string(x) + " Z: " + std::to_string(z) + "\n";
        lev += " WALLS 4\n";
        const int adjoin[4] = {-1, east, -1, west};
        for (int w = 0; w < 4; ++w)
            lev += "  WALL LEFT: " + std::to_string(w) + " RIGHT: " + std::to_string((w + 1) % 4) +
                   " MID: -1 0 0 0 TOP: -1 0 0 0 BOT: -1 0 0 0 SIGN: -1 0 0 ADJOIN: " +
                   std::to_string(adjoin[w]) + " MIRROR: -1\n";
    };
    sector("room", 0, -16, 0, 32, 1, 2);
    sector("loft", -20, -30, 32, 64, -1, 0);
    sector("pit", 12, 4, -32, 0, 0, -1);
    test::TempDir dir;
    test::write_file(dir / "STACK.LEV", lev);
    auto r = tool("lev2obj", {"STACK.LEV", "stack.obj", "none.pal"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "stack.obj"));
    std::set<std::pair<double, double>> east, west;
    for (const ObjFace& f : obj.faces) {
        if (f.group != "room") continue;
        double lo = 1e9, hi = -1e9;
        bool on_east = true, on_west = true;
        for (const P3& c : f.corners)
            lo = std::min(lo, c[1]), hi = std::max(hi, c[1]), on_east &= c[0] == 32,
            on_west &= c[0] == 0;
        if (on_east) east.insert({lo, hi});
        if (on_west) west.insert({lo, hi});
    }
    EXPECT_EQ(east, (std::set<std::pair<double, double>>{{0, 16}}));
    EXPECT_EQ(west, (std::set<std::pair<double, double>>{{0, 16}}));
}

// Newell's normal of a face: its direction by the right-hand rule.
P3 normal(const ObjFace& f) {
    P3 n{0, 0, 0};
    for (std::size_t i = 0; i < f.corners.size(); ++i) {
        const P3& a = f.corners[i];
        const P3& b = f.corners[(i + 1) % f.corners.size()];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

TEST(Lev2obj, ASectorWithAHoleHasOneFloorAndWallsFacingIntoIt) {
    // A 60 x 60 square with a 20 x 20 pillar in its middle: the outline's
    // walls run one way, the pillar's the other.
    std::string lev =
        "LEV 2.1\nLEVELNAME RING\nTEXTURES 0\nNUMSECTORS 1\nSECTOR 0\n NAME ring\n"
        " FLOOR ALTITUDE 0.00\n CEILING ALTITUDE -10.00\n VERTICES 8\n";
    for (auto [x, z] : std::vector<std::pair<int, int>>{
             {0, 0}, {60, 0}, {60, 60}, {0, 60}, {20, 20}, {20, 40}, {40, 40}, {40, 20}})
        lev += "  X: " + std::to_string(x) + " Z: " + std::to_string(z) + "\n";
    lev += " WALLS 8\n";
    for (auto [l, r] : std::vector<std::pair<int, int>>{
             {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}})
        lev += "  WALL LEFT: " + std::to_string(l) + " RIGHT: " + std::to_string(r) +
               " MID: -1 0 0 0 TOP: -1 0 0 0 BOT: -1 0 0 0 SIGN: -1 0 0 ADJOIN: -1 MIRROR: -1\n";
    test::TempDir dir;
    test::write_file(dir / "RING.LEV", lev);
    auto r = tool("lev2obj", {"RING.LEV", "ring.obj", "none.pal"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "ring.obj"));
    ASSERT_EQ(obj.faces.size(), 2u + 8u);
    // The floor: one face through the outline's and the pillar's corners
    // (two of them twice, the seam between them), facing up.
    const ObjFace& floor = obj.faces[0];
    EXPECT_EQ(floor.corners.size(), 10u);
    for (auto [x, z] : std::vector<std::pair<int, int>>{{0, 0}, {60, 60}, {20, 20}, {40, 40}}) {
        bool found = false;
        for (const P3& c : floor.corners) found |= same(c, {double(x), 0, -double(z)});
        EXPECT_TRUE(found) << x << "," << z;
    }
    EXPECT_GT(normal(floor)[1], 0);
    EXPECT_LT(normal(obj.faces[1])[1], 0);
    // Each wall faces into the room: the outline's towards the middle, the
    // pillar's away from it.
    for (std::size_t i = 2; i < obj.faces.size(); ++i) {
        const ObjFace& w = obj.faces[i];
        P3 mid{0, 0, 0};
        for (const P3& c : w.corners)
            for (int k = 0; k < 3; ++k) mid[k] += c[k] / static_cast<double>(w.corners.size());
        const bool pillar = mid[0] > 10 && mid[0] < 50 && mid[2] < -10 && mid[2] > -50;
        const P3 n = normal(w);
        const double towards_middle = (30 - mid[0]) * n[0] + (-30 - mid[2]) * n[2];
        EXPECT_GT(pillar ? -towards_middle : towards_middle, 0) << i;
        for (const P3& c : w.corners) EXPECT_TRUE(c[1] == 0 || c[1] == 10);
    }
}

TEST(Lev2obj, AHoleIsJoinedToAVertexItSeesNotOneBehindAWall) {
    // A room with a thin wall reaching in from the east (z 40 to 41, a bump
    // on its south side) and a pillar just north of it: the outline's
    // vertex nearest the pillar is the bump's, behind the wall.
    const std::vector<std::pair<double, double>> outline = {
        {0, 0},   {100, 0}, {100, 40}, {61, 40},   {60, 39.5}, {59, 40},
        {30, 40}, {30, 41}, {100, 41}, {100, 100}, {0, 100}};
    const std::vector<std::pair<double, double>> pillar = {
        {50, 41.2}, {50, 45}, {59.9, 45}, {59.9, 41.2}};
    std::string lev =
        "LEV 2.1\nLEVELNAME WALLED\nTEXTURES 0\nNUMSECTORS 1\nSECTOR 0\n NAME room\n"
        " FLOOR ALTITUDE 0.00\n CEILING ALTITUDE -10.00\n VERTICES 15\n";
    std::vector<std::pair<std::pair<double, double>, std::pair<double, double>>> walls;
    std::string wall_lines;
    auto loop = [&](const std::vector<std::pair<double, double>>& v, std::size_t base) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "  X: %.2f Z: %.2f\n", v[i].first, v[i].second);
            lev += line;
            wall_lines += "  WALL LEFT: " + std::to_string(base + i) +
                          " RIGHT: " + std::to_string(base + (i + 1) % v.size()) +
                          " MID: -1 0 0 0 ADJOIN: -1 MIRROR: -1\n";
            walls.push_back({v[i], v[(i + 1) % v.size()]});
        }
    };
    loop(outline, 0);
    loop(pillar, outline.size());
    lev += " WALLS 15\n" + wall_lines;
    test::TempDir dir;
    test::write_file(dir / "WALLED.LEV", lev);
    auto r = tool("lev2obj", {"WALLED.LEV", "walled.obj", "none.pal"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const ObjFile obj = parse_obj(test::read_file(dir / "walled.obj"));
    ASSERT_FALSE(obj.faces.empty());
    const ObjFace& floor = obj.faces[0];
    EXPECT_EQ(floor.corners.size(), outline.size() + pillar.size() + 2);
    // No side of the floor crosses a wall: the map's point (x, z) is the
    // OBJ's (x, -z).
    auto side = [](double ax, double az, double bx, double bz, double px, double pz) {
        const double c = (bx - ax) * (pz - az) - (bz - az) * (px - ax);
        return c > 1e-9 ? 1 : c < -1e-9 ? -1 : 0;
    };
    for (std::size_t k = 0; k < floor.corners.size(); ++k) {
        const P3& a = floor.corners[k];
        const P3& b = floor.corners[(k + 1) % floor.corners.size()];
        const double ax = a[0], az = -a[2], bx = b[0], bz = -b[2];
        for (const auto& [p, q] : walls) {
            const bool crosses =
                side(ax, az, bx, bz, p.first, p.second) * side(ax, az, bx, bz, q.first, q.second) <
                    0 &&
                side(p.first, p.second, q.first, q.second, ax, az) *
                        side(p.first, p.second, q.first, q.second, bx, bz) <
                    0;
            EXPECT_FALSE(crosses) << "(" << ax << "," << az << ")-(" << bx << "," << bz
                                  << ") crosses (" << p.first << "," << p.second << ")-(" << q.first
                                  << "," << q.second << ")";
        }
    }
}

TEST(Lev2obj, UsageMissingAndEmptyLevels) {
    test::TempDir dir;
    EXPECT_EQ(tool("lev2obj", {"a.lev"}, dir).exit_code, 10);
    EXPECT_EQ(tool("lev2obj", {"none.lev", "x.obj"}, dir).exit_code, 20);
    test::write_file(dir / "E.LEV", "LEV 2.1\nNUMSECTORS 0\n");
    EXPECT_EQ(tool("lev2obj", {"E.LEV", "x.obj"}, dir).exit_code, 40);
    EXPECT_FALSE(test::fs::exists(dir / "x.obj"));
    EXPECT_EQ(tool("3do2obj", {"-", "x.obj"}, dir).exit_code, 10);
}

}  // namespace
