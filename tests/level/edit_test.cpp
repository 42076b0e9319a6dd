// Edits of a level model: each keeps adjoined walls paired and the files in
// step with the geometry, changes only the lines of what it changed, and
// undoes to the bytes it started from.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "level/check.hpp"
#include "level/edit.hpp"
#include "level/model.hpp"
#include "tests/level/random_edits.hpp"
#include "tests/level/sample_levels.hpp"
#include "tests/support/support.hpp"

namespace {

// Reads levels into a model, edits the model through level::Editor and compares the files it
// writes with those it came from. The editor works on the model it was given, so the tests look at
// m directly after each edit. One test drives long runs of random edits back and forth through
// undo and redo; the others make single edits on the HANGAR sample and check the exact lines that
// change. After an edit, expect_consistent compares the model with its own files read back, and
// findings asks the level checker for complaints.
level::Bytes span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The result may be a model that could not be read whole. Callers that depend on it look at whole
// first, and reason says what was wrong.
level::Model read(const level_test::LevelFiles& f) {
    const level::Bytes o = span_of(f.o), inf = span_of(f.inf);
    return level::read_model(span_of(f.lev), &o, &inf);
}

// All three files are written even when an edit touched only one, so a test can also show that the
// others kept their bytes.
level_test::LevelFiles written(const level::Model& m) {
    return {level::write_lev(m), level::write_o(m), level::write_inf(m)};
}

// The text with its CR LF line ends as LF, for finding lines in it; a file
// that has any other line end is returned marked, so that no find matches.
std::string lf(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The test for i == 0 keeps s[i - 1] inside the string when the text begins with a line
        // feed. "A\r\nB\r\n" becomes "A\nB\n", while "A\nB\r\n" gives the marked text at its first
        // line end.
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return "(a line end other than CR LF)";
        if (s[i] != '\r') out += s[i];
    }
    return out;
}

// Read afresh for each test, as the bytes that the model starts from and that undo must give back.
level_test::LevelFiles sample(const std::string& name) {
    const auto& d = level_test::sample_levels();
    return {test::read_file(d / (name + ".LEV")), test::read_file(d / (name + ".O")),
            test::read_file(d / (name + ".INF"))};
}

// The model agrees with the files it writes, and every adjoin is a pair of
// walls lying on each other.
void expect_consistent(const level::Model& m, const std::string& what) {
    // Goes through the written bytes on purpose: an edit that changed the model but not its text,
    // or the reverse, shows up as a difference between m and again.
    const level::Model again = read(written(m));
    // ASSERT leaves only this function, not the test that called it. A caller that must not go on
    // has to ask HasFatalFailure itself.
    ASSERT_TRUE(again.whole) << what << ": " << again.reason;
    ASSERT_EQ(again.lev.sectors.size(), m.lev.sectors.size()) << what;
    const auto& S = m.lev.sectors;
    for (std::size_t s = 0; s < S.size(); ++s) {
        const auto& a = S[s];
        const auto& b = again.lev.sectors[s];
        ASSERT_EQ(a.name, b.name) << what;
        ASSERT_EQ(a.ambient, b.ambient) << what;
        ASSERT_EQ(a.vertices.size(), b.vertices.size()) << what;
        // The sizes are asserted before the loops because both models are indexed with the same
        // numbers.
        ASSERT_EQ(a.walls.size(), b.walls.size()) << what;
        for (std::size_t v = 0; v < a.vertices.size(); ++v)
            ASSERT_TRUE(a.vertices[v].x == b.vertices[v].x && a.vertices[v].z == b.vertices[v].z)
                << what;
        for (std::size_t w = 0; w < a.walls.size(); ++w) {
            const auto& x = a.walls[w];
            ASSERT_EQ(x.left, b.walls[w].left) << what;
            ASSERT_EQ(x.right, b.walls[w].right) << what;
            ASSERT_EQ(x.adjoin, b.walls[w].adjoin) << what;
            ASSERT_EQ(x.mirror, b.walls[w].mirror) << what;
            // A negative adjoin is a solid wall, which has no partner to check.
            if (x.adjoin < 0) continue;
            ASSERT_LT(x.adjoin, static_cast<int>(S.size())) << what;
            const auto& o = S[x.adjoin];
            ASSERT_GE(x.mirror, 0) << what << " sector " << s << " wall " << w;
            ASSERT_LT(x.mirror, static_cast<int>(o.walls.size())) << what;
            const auto& y = o.walls[x.mirror];
            EXPECT_EQ(y.adjoin, static_cast<int>(s)) << what << " sector " << s << " wall " << w;
            EXPECT_EQ(y.mirror, static_cast<int>(w)) << what << " sector " << s << " wall " << w;
            // Adjoined walls run in opposite directions, so the left end of one is the right end
            // of the other. A wall from (0, 0) to (64, 0) needs a mirror from (64, 0) to (0, 0).
            // The comparison is exact, with no tolerance.
            EXPECT_TRUE(o.vertices[y.left].x == a.vertices[x.right].x &&
                        o.vertices[y.left].z == a.vertices[x.right].z &&
                        o.vertices[y.right].x == a.vertices[x.left].x &&
                        o.vertices[y.right].z == a.vertices[x.left].z)
                << what << " sector " << s << " wall " << w;
        }
    }
    ASSERT_EQ(again.objects.objects.size(), m.objects.objects.size()) << what;
    for (std::size_t i = 0; i < m.objects.objects.size(); ++i) {
        EXPECT_EQ(again.objects.objects[i].x, m.objects.objects[i].x) << what;
        EXPECT_EQ(again.objects.objects[i].yaw, m.objects.objects[i].yaw) << what;
        EXPECT_EQ(again.objects.objects[i].logic, m.objects.objects[i].logic) << what;
        EXPECT_EQ(again.objects.file_of(again.objects.objects[i]),
                  m.objects.file_of(m.objects.objects[i]))
            << what;
    }
    EXPECT_EQ(again.lev.textures, m.lev.textures) << what;
}

// The checker's findings, as levcheck prints their texts (textures not looked for).
std::vector<std::string> findings(const level::Model& m) {
    // An empty list means a clean level. The line number is part of each text, so a failure shows
    // where in the file the trouble is.
    std::vector<std::string> out;
    for (const auto& f : level::check_level(m, {}))
        out.push_back(std::to_string(f.line) + ": " + f.text);
    return out;
}

// The lines of b that are not lines of a at the same place, as "N: text".
std::vector<std::string> differing(const std::string& a, const std::string& b) {
    // Lines are compared by position, so one inserted line makes those after it differ too; counts
    // of changed lines mean something only for edits that keep the number of lines. The line feed
    // is put back before lf is called, so that lf can judge the whole line end: a line that kept
    // its CR comes out clean, one without it comes out marked.
    const auto x = test::lines(a), y = test::lines(b);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i)
        if (i >= x.size() || i >= y.size() || x[i] != y[i])
            out.push_back(std::to_string(i + 1) + ": " +
                          (i < y.size() ? lf(y[i] + "\n") : "(gone)"));
    return out;
}

TEST(Edit, UndoOfEveryStepOfRandomEditsGivesBackTheBytesAndRedoTheEdits) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The seed fixes the sequence of numbers, and the same generator makes the level and then
        // its edits. A failure can be repeated from the seed and edit number in its message.
        std::mt19937 r(seed);
        const level_test::LevelFiles start = level_test::random_level(r);
        level::Model m = read(start);
        ASSERT_TRUE(m.whole) << m.reason;
        // Writing an unedited model must give the bytes it was read from; otherwise the comparison
        // after undo would prove nothing.
        ASSERT_EQ(written(m).lev, start.lev);
        level::Editor e(m);
        int done = 0;
        for (int i = 0; i < 200; ++i) {
            const std::size_t steps = e.undo_steps();
            const bool ok = level_test::random_edit(e, r);
            // A refused edit is no step; a done one at most one.
            EXPECT_LE(e.undo_steps(), steps + (ok ? 1 : 0));
            EXPECT_GE(e.undo_steps(), steps);
            // Nothing was recorded, either because the edit was refused or because it changed
            // nothing, so there is nothing new to check.
            if (e.undo_steps() == steps) continue;
            ++done;
            expect_consistent(m, "seed " + std::to_string(seed) + " edit " + std::to_string(i));
            // Stops at the first broken state, as later edits would only build on it.
            if (HasFatalFailure()) return;
        }
        // Requires more than 80 recorded steps out of 200 attempts, so that the test can't pass
        // with most edits refused.
        EXPECT_GT(done, 80) << seed;
        EXPECT_EQ(e.undo_steps(), static_cast<std::size_t>(done));
        const level_test::LevelFiles edited = written(m);
        // undo returns false once no step is left, which ends the loop at the starting state.
        while (e.undo()) {
        }
        const level_test::LevelFiles back = written(m);
        EXPECT_EQ(back.lev, start.lev) << seed;
        EXPECT_EQ(back.o, start.o) << seed;
        EXPECT_EQ(back.inf, start.inf) << seed;
        // The model was never marked as saved, so the state it was read in is the one that counts
        // as unchanged.
        EXPECT_FALSE(e.changed()) << seed;
        while (e.redo()) {
        }
        const level_test::LevelFiles again = written(m);
        EXPECT_EQ(again.lev, edited.lev) << seed;
        EXPECT_EQ(again.o, edited.o) << seed;
        EXPECT_EQ(again.inf, edited.inf) << seed;
    }
}

}  // namespace

namespace {

// The sample's HANGAR: room1 is sector 0, its vertex 2 at (64, 24) a post
// of the door to sector 9, its wall 2 the door's wall (mirror 3 of sector 9),
// named by the INF's LINE item; room2 (sector 1) is the INF's elevator and
// the line's client.
TEST(Edit, AVertexMovesWithTheVertexOfTheAdjoinedSectorAndNothingElse) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    const auto linked = e.linked({0, 2});
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[1].sector, 9);
    // Only the vertex of sector 0 is named. The linked one in sector 9 must follow, from X 64 to
    // 72, or the door would no longer lie on its mirror.
    ASSERT_TRUE(e.move_vertices({{0, 2}}, 8, 0)) << e.why();
    const auto after = written(m);
    const auto changed = differing(start.lev, after.lev);
    ASSERT_EQ(changed.size(), 2u);
    // Cuts off the line number and compares from the colon on.
    EXPECT_EQ(changed[0].substr(changed[0].find(':')), ":   X: 72.00 Z: 24.00\n");
    EXPECT_EQ(changed[1].substr(changed[1].find(':')), ":   X: 72.00 Z: 24.00\n");
    EXPECT_EQ(after.o, start.o);
    EXPECT_EQ(after.inf, start.inf);
    EXPECT_TRUE(e.changed(level::kLevFile));
    EXPECT_FALSE(e.changed(level::kOFile));
    expect_consistent(m, "move");
    EXPECT_EQ(findings(m), std::vector<std::string>{});
}

TEST(Edit, ASplitAdjoinedWallSplitsItsMirrorAndTheInfFollows) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    const auto& S = m.lev.sectors;
    const std::size_t v0 = S[0].vertices.size(), w0 = S[0].walls.size();
    const std::size_t v9 = S[9].vertices.size(), w9 = S[9].walls.size();
    ASSERT_EQ(S[0].walls[2].adjoin, 9);
    // The point (70, 30) is beside the wall, which runs along X = 64. The new vertex lands on the
    // wall at (64, 30) and goes to the end of the vertex list, so existing vertex numbers stay
    // valid.
    ASSERT_TRUE(e.split_wall(0, 2, 70, 30)) << e.why();
    EXPECT_EQ(S[0].vertices.size(), v0 + 1);
    EXPECT_EQ(S[0].walls.size(), w0 + 1);
    EXPECT_EQ(S[9].vertices.size(), v9 + 1);
    EXPECT_EQ(S[9].walls.size(), w9 + 1);
    EXPECT_EQ(S[0].vertices.back().x, 64);
    EXPECT_EQ(S[0].vertices.back().z, 30);
    // The halves face each other crosswise: 0/2 with 9/4, 0/3 with 9/3.
    EXPECT_EQ(S[0].walls[2].mirror, 4);
    EXPECT_EQ(S[0].walls[3].mirror, 3);
    expect_consistent(m, "split");
    EXPECT_EQ(findings(m), std::vector<std::string>{});
    // The INF's line item on room1's wall 2 keeps naming the split wall;
    // the walls after it moved up one.
    const auto after = written(m);
    EXPECT_NE(lf(after.inf).find("ITEM: LINE NAME: room1 NUM: 2\n"), std::string::npos);
    // Splitting wall 1 puts a new wall before the door's wall, which becomes wall 3, and the INF
    // item has to be renumbered with it.
    ASSERT_TRUE(e.split_wall(0, 1, 64, 10)) << e.why();
    EXPECT_NE(lf(written(m).inf).find("ITEM: LINE NAME: room1 NUM: 3\n"), std::string::npos);
    EXPECT_TRUE(e.dangling().empty());
    EXPECT_EQ(findings(m), std::vector<std::string>{});
}

TEST(Edit, ANewSectorAgainstAWallIsAdjoinedBothWaysAndTakesItsLikesProperties) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    const std::size_t n = m.lev.sectors.size();
    ASSERT_EQ(m.lev.sectors[0].walls[0].adjoin, -1);  // (0, 0) to (64, 0)
    // The third side runs from (64, 0) to (0, 0), against the direction of sector 0's wall 0,
    // which is what lets the two be adjoined. The last argument is the sector whose properties are
    // copied, here sector 1 and not the neighbour.
    ASSERT_TRUE(e.new_sector({{0, -32}, {64, -32}, {64, 0}, {0, 0}}, 1)) << e.why();
    ASSERT_EQ(m.lev.sectors.size(), n + 1);
    const auto& s = m.lev.sectors[n];
    EXPECT_EQ(s.walls[2].adjoin, 0);
    EXPECT_EQ(s.walls[2].mirror, 0);
    EXPECT_EQ(m.lev.sectors[0].walls[0].adjoin, static_cast<int>(n));
    EXPECT_EQ(m.lev.sectors[0].walls[0].mirror, 2);
    EXPECT_EQ(s.ceiling_altitude, m.lev.sectors[1].ceiling_altitude);
    EXPECT_EQ(s.ambient, m.lev.sectors[1].ambient);
    EXPECT_EQ(s.name, "");
    const auto after = written(m);
    EXPECT_NE(lf(after.lev).find("NUMSECTORS " + std::to_string(n + 1) + "\n"), std::string::npos);
    EXPECT_NE(lf(after.lev).find("SECTOR " + std::to_string(n) + "\n NAME\n"), std::string::npos);
    expect_consistent(m, "new sector");
    EXPECT_EQ(findings(m), std::vector<std::string>{});
}

TEST(Edit, ADeletedSectorLeavesSolidWallsAndShiftedIndices) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    // A copy, because the deletion changes m.lev in place.
    const level::Lev before = m.lev;
    level::Editor e(m);
    ASSERT_TRUE(e.delete_sector(0)) << e.why();
    ASSERT_EQ(m.lev.sectors.size(), before.sectors.size() - 1);
    for (std::size_t s = 1; s < before.sectors.size(); ++s)
        for (std::size_t w = 0; w < before.sectors[s].walls.size(); ++w) {
            // -1 was solid and stays so, and 0 pointed at the deleted sector and becomes solid.
            // Higher numbers move down by one: an adjoin of 9 becomes 8.
            const int was = before.sectors[s].walls[w].adjoin;
            EXPECT_EQ(m.lev.sectors[s - 1].walls[w].adjoin, was <= 0 ? -1 : was - 1)
                << s << " " << w;
        }
    const auto after = written(m);
    // A search that expects no match would also succeed on a text that lf has marked; the search
    // on the next line fails in that case.
    EXPECT_EQ(lf(after.lev).find("SECTOR 0\n NAME room1"), std::string::npos);
    EXPECT_NE(lf(after.lev).find("SECTOR 0\n NAME room2"), std::string::npos);
    expect_consistent(m, "delete");
    // The INF's items on room1 now name nothing.
    EXPECT_EQ(e.dangling(), (std::vector<std::string>{"INF line 10: no sector room1"}));
    // Brings back the old numbering, so sector 10 below is meant as in the sample file.
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(written(m).lev, start.lev);
    // A door deleted: the rooms it joined are closed off and the level stays clean.
    ASSERT_TRUE(e.delete_sector(10)) << e.why();
    expect_consistent(m, "delete door");
    EXPECT_EQ(findings(m), std::vector<std::string>{});
}

TEST(Edit, ARenamedSectorIsRenamedInTheInf) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    ASSERT_TRUE(e.rename_sector(1, "lift")) << e.why();
    const auto after = written(m);
    EXPECT_EQ(differing(start.lev, after.lev).size(), 1u);
    EXPECT_NE(lf(after.lev).find(" NAME lift\n"), std::string::npos);
    EXPECT_NE(lf(after.inf).find("ITEM: SECTOR NAME: lift\n"), std::string::npos);
    EXPECT_NE(lf(after.inf).find("  CLIENT: lift\n"), std::string::npos);
    // Two INF lines follow the one LEV line: the elevator's own item and the client of the line
    // item.
    EXPECT_EQ(differing(start.inf, after.inf).size(), 2u);
    EXPECT_TRUE(e.dangling().empty());
    EXPECT_EQ(findings(m), std::vector<std::string>{});
    EXPECT_FALSE(e.rename_sector(1, "two words"));
}

TEST(Edit, ObjectsAddedTurnedAndTexturesAppendedInTheFilesStyle) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    const std::size_t n = m.objects.objects.size();
    // NEW.WAX is not in the sprite list yet. It is appended after the two existing names and the
    // object gets its index, DATA 2.
    ASSERT_TRUE(e.add_object("SPRITE", "NEW.WAX", 32, 0, 40)) << e.why();
    // The new object is the last, so its index is the old count. Turning it from 0 by -90 is
    // written as 270.00.
    ASSERT_TRUE(e.turn_object(static_cast<int>(n), -90)) << e.why();
    const auto after = written(m);
    const auto changed = differing(start.o, after.o);
    EXPECT_NE(lf(after.o).find("SPRS 3\n SPR: GUARD.WAX\n SPR: DROID.WAX\n SPR: NEW.WAX\n"),
              std::string::npos);
    EXPECT_NE(lf(after.o).find("OBJECTS " + std::to_string(n + 1) + "\n"), std::string::npos);
    EXPECT_NE(
        lf(after.o).find(
            " CLASS: SPRITE DATA: 2 X: 32.00 Y: 0.00 Z: 40.00 PCH: 0.00 YAW: 270.00 ROL: 0.00 "
            "DIFF: 1\n"),
        std::string::npos)
        << after.o;
    EXPECT_EQ(after.lev, start.lev);
    EXPECT_TRUE(e.changed(level::kOFile));
    EXPECT_FALSE(e.changed(level::kLevFile));
    // Found without regard to case, so the existing index comes back and nothing is added. NEW.BM
    // is unknown and is appended as index 3.
    EXPECT_EQ(e.texture("floor.bm"), 1);
    EXPECT_EQ(e.texture("NEW.BM"), 3);
    // Puts the new texture on a wall, since the checker warns of a texture that no surface uses.
    ASSERT_TRUE(e.set_wall(0, 0, "MID:", 1, "3"));
    const auto lev = lf(written(m).lev);
    EXPECT_NE(lev.find("TEXTURES 4\n TEXTURE: BRICK.BM\n TEXTURE: FLOOR.BM\n TEXTURE: SKY.BM\n "
                       "TEXTURE: NEW.BM\n"),
              std::string::npos);
    EXPECT_NE(lev.find("  WALL LEFT: 0 RIGHT: 1 MID: 3 0.00"), std::string::npos);
    expect_consistent(m, "objects");
    EXPECT_EQ(findings(m), std::vector<std::string>{});
    e.saved();
    EXPECT_FALSE(e.changed());
    // The saved state lies in the middle of the history: undoing the last step, an edit of a wall,
    // leaves it and makes the LEV differ from what was saved, and redo returns to it.
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(e.changed(level::kLevFile));
    ASSERT_TRUE(e.redo());
    EXPECT_FALSE(e.changed());
}

TEST(Edit, AnUnusedTextureTakenOutMovesTheIndicesAfterIt) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    ASSERT_EQ(e.texture("SPARE.BM"), 3);
    ASSERT_EQ(e.texture("USED.BM"), 4);
    // A floor and a wall both use texture 4, so that its index has to be corrected in two kinds of
    // line once texture 3 is gone.
    ASSERT_TRUE(e.set_sector(0, "FLOOR TEXTURE", 1, "4"));
    ASSERT_TRUE(e.set_wall(0, 0, "MID:", 1, "4"));
    EXPECT_FALSE(e.drop_texture(4));  // used
    ASSERT_TRUE(e.drop_texture(3)) << e.why();
    const auto lev = lf(written(m).lev);
    EXPECT_NE(lev.find("TEXTURES 4\n TEXTURE: BRICK.BM\n TEXTURE: FLOOR.BM\n TEXTURE: SKY.BM\n "
                       "TEXTURE: USED.BM\n"),
              std::string::npos);
    EXPECT_NE(lev.find("SECTOR 0\n NAME room1\n AMBIENT 18\n FLOOR TEXTURE 3 0.00 0.00 4\n"),
              std::string::npos);
    EXPECT_NE(lev.find("  WALL LEFT: 0 RIGHT: 1 MID: 3 0.00"), std::string::npos);
    EXPECT_EQ(m.lev.sectors[0].floor_texture, 3);
    EXPECT_EQ(findings(m), std::vector<std::string>{});
    while (e.undo()) {
    }
    EXPECT_EQ(written(m).lev, start.lev);
}

TEST(Edit, RefusedEditsChangeNothing) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    // The refusals cover indices that don't exist, a move out of range, an outline with too few
    // corners, values that are not numbers and fields of the wrong kind.
    EXPECT_FALSE(e.move_vertices({{0, 99}}, 1, 1));
    EXPECT_FALSE(e.move_vertices({{0, 0}}, 2e6, 0));
    EXPECT_FALSE(e.split_wall(0, 0, 0, 0));  // at its end
    EXPECT_FALSE(e.split_wall(99, 0, 0, 0));
    EXPECT_FALSE(e.delete_vertex(-1, 0));
    EXPECT_FALSE(e.new_sector({{0, 0}, {1, 1}}, 0));
    EXPECT_FALSE(e.join_sectors(0, 5));  // not adjoined
    EXPECT_FALSE(e.make_solid(0, 0));    // solid already
    EXPECT_FALSE(e.set_sector(0, "AMBIENT", 1, "lots"));
    EXPECT_FALSE(e.set_sector(0, "LEFT:", 1, "1"));
    // Adjoins can't be set as plain fields, as that would change one wall without its partner.
    EXPECT_FALSE(e.set_wall(0, 0, "ADJOIN:", 1, "3"));
    EXPECT_FALSE(e.turn_object(9999, 1));
    EXPECT_FALSE(e.set_logic(0, {"SEQEND"}));
    // A refused edit must not leave an empty step behind, which undo would then appear to spend
    // for nothing.
    EXPECT_EQ(e.undo_steps(), 0u);
    EXPECT_EQ(written(m).lev, start.lev);
    EXPECT_EQ(written(m).o, start.o);
}

TEST(Edit, JoinedSectorsBecomeOneClosedSector) {
    const auto start = sample("HANGAR");
    level::Model m = read(start);
    level::Editor e(m);
    const std::size_t n = m.lev.sectors.size();
    ASSERT_TRUE(e.join_sectors(0, 9)) << e.why();
    EXPECT_EQ(m.lev.sectors.size(), n - 1);
    // Every vertex of the joined sector has one wall in and one out.
    const auto& s = m.lev.sectors[0];
    std::vector<int> in(s.vertices.size()), out(s.vertices.size());
    // Each wall leaves its left vertex and enters its right one. A closed ring such as 0-1, 1-2,
    // 2-0 gives one of each per vertex; a vertex left over from the removed door wall would count
    // 0 and a loose end would have only one of the two.
    for (const auto& w : s.walls) ++out[w.left], ++in[w.right];
    for (std::size_t v = 0; v < s.vertices.size(); ++v) {
        EXPECT_EQ(in[v], 1) << v;
        EXPECT_EQ(out[v], 1) << v;
    }
    expect_consistent(m, "join");
    EXPECT_EQ(findings(m), std::vector<std::string>{});
    while (e.undo()) {
    }
    EXPECT_EQ(written(m).lev, start.lev);
    EXPECT_EQ(written(m).inf, start.inf);
}

}  // namespace
