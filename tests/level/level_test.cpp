// The level readers on small text files: geometry, layers, textures and
// objects as written, and damaged lines left out without losing the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level.hpp"
#include "tests/level/fixtures.hpp"

namespace {

using level_test::kTwoRooms;

// Feeds level text to read_lev and read_objects and checks the structures that come back. Each
// test turns its string into bytes here, reads it once, then looks at the surviving entries and,
// where lines may be lost, at the damaged count. An ASSERT on a size ends the test before a short
// list could be indexed past its end.
std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(Lev, SectorsVerticesWallsAndTexturesAsWritten) {
    const level::Lev lev = level::read_lev(bytes(kTwoRooms));
    EXPECT_EQ(lev.damaged, 0);
    EXPECT_EQ(lev.name, "TWO");
    EXPECT_EQ(lev.palette, "TWO.PAL");
    ASSERT_EQ(lev.sectors.size(), 2u);
    const auto& hall = lev.sectors[0];
    EXPECT_EQ(hall.name, "hall");
    EXPECT_EQ(hall.ambient, 20);
    // Textures are held as indices into the TEXTURE: lines in file order: floor 1 is FLOOR.BM,
    // ceiling 0 is WALL.BM. An index past those two, such as 7, gives the word "none" instead of
    // failing.
    EXPECT_EQ(lev.texture_name(hall.floor_texture), "FLOOR.BM");
    EXPECT_EQ(lev.texture_name(hall.ceiling_texture), "WALL.BM");
    EXPECT_EQ(lev.texture_name(7), "none");
    EXPECT_DOUBLE_EQ(hall.floor_altitude, 2.5);
    EXPECT_DOUBLE_EQ(hall.ceiling_altitude, -16);
    ASSERT_EQ(hall.vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(hall.vertices[2].x, 32);
    EXPECT_DOUBLE_EQ(hall.vertices[2].z, 32);
    ASSERT_EQ(hall.walls.size(), 4u);
    EXPECT_EQ(hall.walls[1].left, 1);
    EXPECT_EQ(hall.walls[1].right, 2);
    EXPECT_EQ(hall.walls[1].adjoin, 1);
    EXPECT_EQ(hall.walls[1].mirror, 3);
    // -1 means a solid wall, while 0 is a real sector number, as the closet's wall back to the
    // hall shows below. Testing adjoin for nonzero would confuse the two.
    EXPECT_EQ(hall.walls[0].adjoin, -1);
    EXPECT_EQ(lev.sectors[1].layer, 1);
    EXPECT_EQ(lev.sectors[1].walls[0].adjoin, 0);
}

TEST(Lev, DamagedLinesAreLeftOutAndTheRestKept) {
    // 1 << 20 is a name of 1 MiB, which has to come back whole.
    const std::string long_name(1 << 20, 'n');
    const std::string lev =
        "SECTOR 0\n NAME " + long_name +
        "\n AMBIENT lots\n VERTICES 5\n X: 0 Z: 0\n X: 1e30 Z: 0\n X: 8 Z: 0\n X: 8 Z: 8\n"
        " X: 4\n WALLS 6\n"
        " WALL LEFT: 0 RIGHT: 2 ADJOIN: 99 MIRROR: 0\n"  // a sector that does not exist
        " WALL LEFT: 0 RIGHT: 1\n"                       // a vertex at 1e30
        " WALL LEFT: 2 RIGHT: 70\n"                      // a vertex out of range
        " WALL LEFT: 2\n"                                // RIGHT: missing
        " WALL LEFT: 3 RIGHT: 4\n"                       // a vertex without Z
        " WALL LEFT: 2 RIGHT: 3 ADJOIN: -5\n"
        " FLOOR ALTITUDE nan\n";
    const level::Lev l = level::read_lev(bytes(lev));
    ASSERT_EQ(l.sectors.size(), 1u);
    EXPECT_EQ(l.sectors[0].name, long_name);
    // The walls 0 to 2 and 2 to 3 survive out of six. Wall ends count the vertices as written,
    // damaged ones included, so LEFT: 2 still means X: 8 Z: 0 although vertex 1 was bad.
    ASSERT_EQ(l.sectors[0].walls.size(), 2u);
    EXPECT_EQ(l.sectors[0].walls[0].adjoin, -1);
    // MIRROR: 0 is reset along with the ADJOIN: 99 it belongs to, though 0 alone would be in
    // range.
    EXPECT_EQ(l.sectors[0].walls[0].mirror, -1);
    EXPECT_EQ(l.sectors[0].walls[1].left, 2);
    // -5 is mended to -1 and counted as damage; a written -1 is not counted.
    EXPECT_EQ(l.sectors[0].walls[1].adjoin, -1);
    // The ambient, two vertices, the missing RIGHT:, five walls mended or
    // dropped, the altitude.
    EXPECT_EQ(l.damaged, 10);
}

TEST(Lev, AnIndexEqualToItsListsSizeIsOutOfRange) {
    // Three vertices (0 to 2) and two sectors (0 and 1).
    const std::string lev =
        "SECTOR 0\n X: 0 Z: 0\n X: 8 Z: 0\n X: 8 Z: 8\n"
        " WALL LEFT: 0 RIGHT: 2 ADJOIN: 1\n"
        " WALL LEFT: 2 RIGHT: 0 ADJOIN: 2\n"  // no sector 2: a solid wall
        " WALL LEFT: 3 RIGHT: 0\n"            // no vertex 3
        " WALL LEFT: 1 RIGHT: 3\n"
        "SECTOR 1\n X: 0 Z: 0\n";
    const level::Lev l = level::read_lev(bytes(lev));
    ASSERT_EQ(l.sectors.size(), 2u);
    const auto& walls = l.sectors[0].walls;
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].right, 2);
    // ADJOIN: 1 names a sector that comes later in the text, so the number can be judged only
    // after every sector has been read.
    EXPECT_EQ(walls[0].adjoin, 1);
    EXPECT_EQ(walls[1].left, 2);
    EXPECT_EQ(walls[1].adjoin, -1);
    // One mended ADJOIN, and two walls dropped for naming vertex 3, once on the left and once on
    // the right.
    EXPECT_EQ(l.damaged, 3);
}

TEST(Objects, ADataEqualToItsListsSizeNamesNoFile) {
    // Each list holds two files: DATA 1 is the last, DATA 2 none.
    const std::string o =
        "POD: A.3DO\nPOD: B.3DO\nSPR: A.WAX\nSPR: B.WAX\nFME: A.FME\nFME: B.FME\n"
        "SOUND: A.VOC\nSOUND: B.VOC\n";
    std::string objects;
    // The two DATA values alternate within a class, so class c has its last file at objects[2 * c]
    // and the number past it at objects[2 * c + 1]; SOUND, c = 3, sits at 6 and 7.
    for (const char* c : {"3D", "SPRITE", "FRAME", "SOUND"})
        for (int data : {1, 2})
            objects +=
                std::string(" CLASS: ") + c + " DATA: " + std::to_string(data) + " X: 0 Z: 0\n";
    const level::Objects objs = level::read_objects(bytes(o + objects));
    ASSERT_EQ(objs.objects.size(), 8u);
    const char* last[] = {"B.3DO", "B.WAX", "B.FME", "B.VOC"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(objs.file_of(objs.objects[2 * c]), last[c]);
        EXPECT_EQ(objs.file_of(objs.objects[2 * c + 1]), "") << last[c];
    }
}

TEST(Objects, ClassesListsPositionsAndLogic) {
    const std::string o =
        "O 1.1\nLEVELNAME TWO\nPODS 1\n POD: CRATE.3DO\nSPRS 2\n SPR: GUARD.WAX\n SPR: DROID.WAX\n"
        "FMES 1\n FME: TORCH.FME\nSOUNDS 0\nOBJECTS 4\n"
        " CLASS: 3D DATA: 0 X: 16.00 Y: -1.00 Z: 8.00 PCH: 0 YAW: 45.00 ROL: 0 DIFF: 2\n"
        " CLASS: SPRITE DATA: 1 X: 4 Y: 0 Z: 24\n  SEQ\n   LOGIC: GUARD\n   HEIGHT:  4\n  SEQEND\n"
        " CLASS: SOUND DATA: 3 X: 1 Z: 1\n"
        " CLASS: FRAME DATA: 0 Y: 0 Z: 24\n";  // no X:
    const level::Objects objs = level::read_objects(bytes(o));
    // The one damaged line is the FRAME without X:. The SOUND lacks Y: and names no listed file,
    // yet it is kept and not counted.
    EXPECT_EQ(objs.damaged, 1);
    ASSERT_EQ(objs.objects.size(), 3u);
    const auto& crate = objs.objects[0];
    EXPECT_EQ(crate.class_name, "3D");
    EXPECT_DOUBLE_EQ(crate.x, 16);
    EXPECT_DOUBLE_EQ(crate.y, -1);
    EXPECT_DOUBLE_EQ(crate.z, 8);
    EXPECT_DOUBLE_EQ(crate.yaw, 45);
    EXPECT_EQ(crate.difficulty, 2);
    EXPECT_EQ(objs.file_of(crate), "CRATE.3DO");
    EXPECT_EQ(objs.file_of(objs.objects[1]), "DROID.WAX");
    // The lines between SEQ and SEQEND are kept in order, with runs of spaces reduced to one:
    // "HEIGHT:  4" is read as "HEIGHT: 4".
    EXPECT_EQ(objs.objects[1].logic, (std::vector<std::string>{"LOGIC: GUARD", "HEIGHT: 4"}));
    EXPECT_EQ(objs.file_of(objs.objects[2]), "");  // no sound 3
}

}  // namespace
