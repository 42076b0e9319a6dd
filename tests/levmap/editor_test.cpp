// The map editor as a user drives it: the sample's HANGAR in a BRELK
// directory, keys from a script on the headless screen, the files saved read
// back line by line and checked by levcheck.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/model.hpp"
#include "tests/level/sample_levels.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kYellow = 14;

struct Edited {
    test::RunResult run;
    std::string lev, o, inf;     // as saved (or as they were)
    std::string lev0, o0, inf0;  // as they were
    std::vector<test::Image> shots;
    test::RunResult check;                          // levcheck on the saved level
    std::vector<std::string> kept;                  // what the writer kept under backup
    bool o_replaced = false, inf_replaced = false;  // a new file at the name
};

// The file's inode: the writer's replacement puts a new file at the name.
ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

Edited edit(const std::string& keys, const std::vector<std::string>& extra = {},
            const std::string& lev_text = "") {
    test::TempDir dir;
    const auto& sample = level_test::sample_levels();
    // The sample's game directory, whose textures.gob levcheck reads.
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n[INSTALLED]\nDIR=" +
                                            (sample / "demo" / "c" / "dark").string() + "\n");
    fs::create_directories(dir / "dark");
    Edited e;
    for (const char* ext : {".LEV", ".O", ".INF"})
        fs::copy_file(sample / (std::string("HANGAR") + ext),
                      dir / "dark" / (std::string("HANGAR") + ext));
    if (!lev_text.empty()) test::write_file(dir / "dark" / "HANGAR.LEV", lev_text);
    e.lev0 = test::read_file(dir / "dark" / "HANGAR.LEV");
    const ino_t o_inode = inode(dir / "dark" / "HANGAR.O"),
                inf_inode = inode(dir / "dark" / "HANGAR.INF");
    e.o0 = test::read_file(dir / "dark" / "HANGAR.O");
    e.inf0 = test::read_file(dir / "dark" / "HANGAR.INF");
    std::vector<std::string> argv = {test::program("levmap").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("dark\\HANGAR.LEV");
    e.run = test::run(argv, {.cwd = dir.path(),
                             .env = {{"BRELK_KEYS", keys},
                                     {"BRELK_KEYS_FILE", std::nullopt},
                                     {"BRELK_SCREENSHOTS", (dir / "shots").string()}},
                             .timeout_s = 60});
    e.lev = test::read_file(dir / "dark" / "HANGAR.LEV");
    e.o_replaced = inode(dir / "dark" / "HANGAR.O") != o_inode;
    e.inf_replaced = inode(dir / "dark" / "HANGAR.INF") != inf_inode;
    e.o = test::read_file(dir / "dark" / "HANGAR.O");
    e.inf = test::read_file(dir / "dark" / "HANGAR.INF");
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) e.shots.push_back(*image);
    e.check =
        test::run({test::program("levcheck").string(), "dark\\HANGAR.LEV"}, {.cwd = dir.path()});
    if (fs::exists(dir / "backup"))
        for (const auto& f : fs::recursive_directory_iterator(dir / "backup"))
            if (f.is_regular_file() && f.path().filename().string().starts_with("HANGAR.")) {
                const std::string kept = test::read_file(f.path());
                e.kept.push_back(
                    f.path().filename().string() +
                    (kept == e.lev0 || kept == e.o0 || kept == e.inf0 ? " as it was" : " changed"));
            }
    return e;
}

// The lines of b that differ from those of a at the same place, without CRs.
std::vector<std::string> differing(const std::string& a, const std::string& b) {
    const auto x = test::lines(a), y = test::lines(b);
    std::vector<std::string> out;
    auto plain = [](std::string s) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
    };
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i)
        if (i >= x.size() || i >= y.size() || x[i] != y[i])
            out.push_back(std::to_string(i + 1) + ":" + (i < y.size() ? plain(y[i]) : "(gone)"));
    return out;
}

// Every line ends in CR LF, as the sample's files do.
bool crlf_only(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    return true;
}

level::Model model(const Edited& e) {
    const level::Bytes o(reinterpret_cast<const std::uint8_t*>(e.o.data()), e.o.size());
    const level::Bytes inf(reinterpret_cast<const std::uint8_t*>(e.inf.data()), e.inf.size());
    return level::read_model(
        level::Bytes(reinterpret_cast<const std::uint8_t*>(e.lev.data()), e.lev.size()), &o, &inf);
}

// levcheck on the saved level: as clean as on the sample's (nothing, exit 0).
void expect_clean(const Edited& e) {
    EXPECT_EQ(e.check.out, "");
    EXPECT_EQ(e.check.exit_code, 0) << e.check.err;
}

const std::string kGo = "g {Ctrl+Y} ";  // G, the field emptied, then "X Z"
std::string go(const std::string& x, const std::string& z) {
    return kGo + x + " {Space} " + z + " {Enter} ";
}

TEST(Editor, AVertexMovedByTypedDistanceMovesWithItsAdjoinedVertexAndIsSaved) {
    const Edited e = edit(go("64", "24") + "v {Space} m 8 {Space} 0 {Enter} {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.out << e.run.err;
    // Room1's post of the door to sector 9, and the door's own.
    const auto changed = differing(e.lev0, e.lev);
    ASSERT_EQ(changed.size(), 2u) << e.lev;
    for (const auto& c : changed) EXPECT_EQ(c.substr(c.find(':')), ":  X: 72.00 Z: 24.00");
    EXPECT_TRUE(crlf_only(e.lev));
    EXPECT_EQ(e.o, e.o0);
    EXPECT_EQ(e.inf, e.inf0);
    // Only the LEV was written: the writer kept its version before; the O
    // and the INF are the files they were.
    EXPECT_EQ(e.kept, std::vector<std::string>{"HANGAR.LEV as it was"});
    EXPECT_FALSE(e.o_replaced);
    EXPECT_FALSE(e.inf_replaced);
    expect_clean(e);
}

TEST(Editor, AWallSplitAtTheCursorSplitsTheAdjoinedWallToo) {
    const Edited e = edit("w " + go("64", "30") + "{Space} {Ins} {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.out << e.run.err;
    const level::Model before = [&] {
        Edited b = e;
        b.lev = e.lev0;
        return model(b);
    }();
    const level::Model m = model(e);
    ASSERT_TRUE(m.whole) << m.reason;
    for (int s : {0, 9}) {
        EXPECT_EQ(m.lev.sectors[s].vertices.size(), before.lev.sectors[s].vertices.size() + 1) << s;
        EXPECT_EQ(m.lev.sectors[s].walls.size(), before.lev.sectors[s].walls.size() + 1) << s;
    }
    EXPECT_EQ(m.lev.sectors[0].walls[2].mirror, 4);
    EXPECT_EQ(m.lev.sectors[9].walls[4].mirror, 2);
    expect_clean(e);
    // The INF's line item still names the split wall's first half.
    EXPECT_EQ(e.inf, e.inf0);
}

TEST(Editor, ASectorDrawnAgainstAWallIsAdjoinedBothWays) {
    const Edited e = edit("s " + go("0", "-32") + "{Ins} " + go("64", "-32") + "{Ins} " +
                          go("64", "0") + "{Ins} " + go("0", "0") + "{Ins} {Enter} {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.out << e.run.err;
    const level::Model m = model(e);
    ASSERT_TRUE(m.whole) << m.reason;
    ASSERT_EQ(m.lev.sectors.size(), 30u);
    const auto& s = m.lev.sectors[29];
    int adjoined = -1;
    for (int w = 0; w < static_cast<int>(s.walls.size()); ++w)
        if (s.walls[w].adjoin == 0) adjoined = w;
    ASSERT_GE(adjoined, 0);
    EXPECT_EQ(m.lev.sectors[0].walls[0].adjoin, 29);
    EXPECT_EQ(m.lev.sectors[0].walls[0].mirror, adjoined);
    EXPECT_NE(e.lev.find("NUMSECTORS 30\r\n"), std::string::npos);
    expect_clean(e);
}

TEST(Editor, ADeletedSectorShiftsTheIndicesAfterIt) {
    const Edited e = edit("s " + go("32", "80") + "{Space} {Del} {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.out << e.run.err;
    const level::Model m = model(e);
    ASSERT_TRUE(m.whole) << m.reason;
    ASSERT_EQ(m.lev.sectors.size(), 28u);
    EXPECT_NE(e.lev.find("NUMSECTORS 28\r\n"), std::string::npos);
    EXPECT_NE(e.lev.find("SECTOR 10\r\n NAME door3\r\n"), std::string::npos);  // was 11
    EXPECT_EQ(e.lev.find(" NAME door2\r\n"), std::string::npos);
    // Room1's wall to the door is solid; room2's wall to door3 (11) now says 10.
    EXPECT_EQ(m.lev.sectors[0].walls[5].adjoin, -1);
    EXPECT_EQ(m.lev.sectors[1].walls[2].adjoin, 10);
    expect_clean(e);
}

TEST(Editor, ATextureChosenInTheBrowserIsSetOnTheSurface) {
    const Edited e =
        edit("s " + go("32", "32") + "{Space} t {Enter} {Down} {Down} {Enter} {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.out << e.run.err;
    EXPECT_EQ(differing(e.lev0, e.lev),
              (std::vector<std::string>{"17: FLOOR TEXTURE 2 0.00 0.00 4"}));
}

TEST(Editor, TheTextureBrowserShowsTheTextureInTheLevelsPalette) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    fs::create_directories(dir / "dark");
    fs::create_directories(dir / "textures");
    const auto& sample = level_test::sample_levels();
    for (const char* ext : {".LEV", ".O", ".INF"})
        fs::copy_file(sample / (std::string("HANGAR") + ext),
                      dir / "dark" / (std::string("HANGAR") + ext));
    ASSERT_EQ(test::run({test::program("pullfile").string(),
                         (sample / "demo" / "c" / "dark" / "dark.gob").string(), "HANGAR.PAL"},
                        {.cwd = dir / "dark"})
                  .exit_code,
              0);
    ASSERT_EQ(test::run({test::program("pullfile").string(),
                         (sample / "demo" / "c" / "dark" / "textures.gob").string(), "BRICK.BM"},
                        {.cwd = dir / "textures"})
                  .exit_code,
              0);
    const auto bm = test::read_bytes(dir / "textures" / "BRICK.BM");
    ASSERT_GT(bm.size(), 32u);
    const int width = bm[4] | bm[5] << 8, height = bm[6] | bm[7] << 8;
    ASSERT_EQ(bm.size(), 32u + static_cast<std::size_t>(width) * height) << "a simple BM";
    const auto r = test::run(
        {test::program("levmap").string(), "dark\\HANGAR.LEV"},
        {.cwd = dir.path(),
         .env = {{"BRELK_KEYS", "s " + go("32", "32") + "{Space} t {Enter} {Esc} {Esc} {Esc}"},
                 {"BRELK_KEYS_FILE", std::nullopt},
                 {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto shots = test::screenshots(dir / "shots");
    ASSERT_GE(shots.size(), 3u);
    // The browser, BRICK.BM first: its pixels in the 160-pixel square at
    // (431, 60) (8 pixels inside the frame that ends at x = 599), column by
    // column from the bottom row, scaled.
    const auto shot = test::read_png(shots[shots.size() - 2]);
    ASSERT_TRUE(shot);
    int same = 0, checked = 0;
    for (int py = 0; py < 160; py += 7)
        for (int px = 0; px < 160; px += 7) {
            const int tx = px * width / 160, ty = (159 - py) * height / 160;
            const int want = bm[32 + static_cast<std::size_t>(tx) * height + ty];
            same += shot->at(431 + px, 60 + py) == want;
            ++checked;
        }
    EXPECT_EQ(same, checked);
    // Drawn in the level's palette (6-bit PAL values widened to 8 bits),
    // the map's colours back after it.
    const auto pal = test::read_bytes(dir / "dark" / "HANGAR.PAL");
    ASSERT_EQ(pal.size(), 768u);
    auto widened = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    for (int i : {0, 1, 15, 100, 255})
        EXPECT_EQ(shot->palette[i], (test::Rgb{widened(pal[3 * i]), widened(pal[3 * i + 1]),
                                               widened(pal[3 * i + 2])}))
            << i;
    const auto before = test::read_png(shots.front()), after = test::read_png(shots.back());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->palette, before->palette);
    EXPECT_NE(after->palette, shot->palette);
}

TEST(Editor, AnObjectAddedAndTurned) {
    const Edited e = edit("o " + go("32", "40") +
                          "{Ins} {Ctrl+Y} SPRITE {Space} NEW.WAX {Enter} e {Ctrl+Y} 90 {Enter} "
                          "{Esc} {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.out << e.run.err;
    EXPECT_EQ(e.lev, e.lev0);
    EXPECT_NE(e.o.find("SPRS 3\r\n SPR: GUARD.WAX\r\n SPR: DROID.WAX\r\n SPR: NEW.WAX\r\n"),
              std::string::npos);
    EXPECT_NE(e.o.find(" CLASS: SPRITE DATA: 2 X: 32.00 Y: 0.00 Z: 40.00 PCH: 0.00 YAW: 90.00 ROL: "
                       "0.00 DIFF: 1\r\n"),
              std::string::npos)
        << e.o;
    EXPECT_TRUE(crlf_only(e.o));
    expect_clean(e);
}

TEST(Editor, SpaceStartsTheSelectionAgainAndShiftSpaceAddsToIt) {
    // Two vertices selected one after the other: only the second moves (with
    // the door's own).
    const Edited one = edit(go("64", "24") + "v {Space} " + go("64", "40") +
                            "{Space} m 0 {Space} 4 {Enter} {Ctrl+S} {Esc}");
    const auto changed = differing(one.lev0, one.lev);
    ASSERT_EQ(changed.size(), 2u);
    for (const auto& c : changed) EXPECT_EQ(c.substr(c.find(':')), ":  X: 64.00 Z: 44.00");
    // Shift+Space, the same key 32 with the shift state held, adds the
    // second: both move, each with the door's own.
    const Edited both = edit(go("64", "24") + "v {Space} " + go("64", "40") +
                             "{Shift+Space} m 0 {Space} 4 {Enter} {Ctrl+S} {Esc}");
    const auto moved = differing(both.lev0, both.lev);
    ASSERT_EQ(moved.size(), 4u) << both.lev;
    int at_28 = 0, at_44 = 0;
    for (const auto& c : moved) {
        at_28 += c.substr(c.find(':')) == ":  X: 64.00 Z: 28.00";
        at_44 += c.substr(c.find(':')) == ":  X: 64.00 Z: 44.00";
    }
    EXPECT_EQ(at_28, 2);
    EXPECT_EQ(at_44, 2);
}

TEST(Editor, TheCheckersListGoesToTheFinding) {
    std::string lev = test::read_file(level_test::sample_levels() / "HANGAR.LEV");
    lev.replace(lev.find(" NAME room3\r\n"), 12, " NAME room2\r\n");
    const Edited e = edit("c {Enter} {Esc}", {}, lev);
    ASSERT_EQ(e.run.exit_code, 0) << e.run.err;
    ASSERT_GE(e.shots.size(), 2u);
    EXPECT_EQ(test::text_at(e.shots.back(), 4, 445, 49, kYellow),
              "LEV:76 warning: sector 2 has the name room2 of se");
    // The list's line at the top of its box, then the sector selected: its
    // status on the bottom lines.
    EXPECT_EQ(test::text_at(e.shots.back(), 4, 460, 20, 15), "Sector 2  room2  Amb");
}

TEST(Editor, TheCheckersSafeFixesGiveBackTheLevelAsItWas) {
    const std::string hangar = test::read_file(level_test::sample_levels() / "HANGAR.LEV");
    // Room1's door wall pointing at the door's solid wall 1, not its wall 3;
    // a TEXTURES entry that no surface uses.
    std::string broken = hangar;
    const std::string pair = "ADJOIN: 9 MIRROR: 3 WALK: 9";
    broken.replace(broken.find(pair), pair.size(), "ADJOIN: 9 MIRROR: 1 WALK: 9");
    broken.replace(broken.find("TEXTURES 3\r\n"), 12, "TEXTURES 4\r\n");
    broken.replace(broken.find(" TEXTURE: SKY.BM\r\n"), 18,
                   " TEXTURE: SKY.BM\r\n TEXTURE: SPARE.BM\r\n");
    // The list: the texture's warning first (line 11), then the mirror's
    // error (line 38): F on each.
    const Edited e = edit("c f c {Down} f {Ctrl+S} {Esc}", {}, broken);
    ASSERT_EQ(e.run.exit_code, 0) << e.run.err;
    EXPECT_EQ(e.lev, hangar);
    expect_clean(e);
    // Not fixable: said so, nothing changed.
    std::string named = hangar;
    named.replace(named.find(" NAME room3\r\n"), 12, " NAME room2\r\n");
    const Edited n = edit("c f {Esc}", {}, named);
    EXPECT_EQ(n.lev, named);
    ASSERT_FALSE(n.shots.empty());
    EXPECT_EQ(test::text_at(n.shots.back(), 4, 445, 24, kYellow), "No safe fix for this one");
}

TEST(Editor, BracketsTurnTheSelectedObjectByEighths) {
    // The player's start at (32, 32), yaw 0: two steps right, one left, two right.
    const Edited e = edit("o " + go("32", "32") + "{Space} ] ] [ ] ] {Ctrl+S} {Esc}");
    ASSERT_EQ(e.run.exit_code, 0) << e.run.err;
    const auto changed = differing(e.o0, e.o);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(
        changed[0].find(" CLASS: SPIRIT DATA: 0 X: 32.00 Y: 0.00 Z: 32.00 PCH: 0.00 YAW: 135.00 "),
        std::string::npos)
        << changed[0];
}

TEST(Editor, EscWithUnsavedEditsAsksAndUndoRedoFollow) {
    // N: nothing written.
    const Edited no = edit(go("64", "24") + "v {Space} m 8 {Space} 0 {Enter} {Esc} n");
    ASSERT_EQ(no.run.exit_code, 0) << no.run.err;
    EXPECT_EQ(no.lev, no.lev0);
    ASSERT_GE(no.shots.size(), 2u);
    EXPECT_EQ(test::text_at(no.shots.back(), 4, 445, 38, kYellow),
              "Save changes to HANGAR.LEV? (Y/N/Esc)");
    // Esc stays; then Y saves. Undone and redone before, the move is there.
    const Edited yes = edit(
        go("64", "24") + "v {Space} m 8 {Space} 0 {Enter} {Ctrl+Z} {Ctrl+Y} {Esc} {Esc} {Esc} y");
    ASSERT_EQ(yes.run.exit_code, 0) << yes.run.err;
    EXPECT_EQ(differing(yes.lev0, yes.lev).size(), 2u);
    // Undone: nothing to ask, nothing written.
    const Edited undone = edit(go("64", "24") + "v {Space} m 8 {Space} 0 {Enter} {Ctrl+Z} {Esc}");
    ASSERT_EQ(undone.run.exit_code, 0) << undone.run.err;
    EXPECT_EQ(undone.lev, undone.lev0);
}

TEST(Editor, UnsavedEditsAreKeptWhenTheProgramEndsWithoutEsc) {
    // The key script runs out (as a closed window ends the program): the
    // level stays as it was, the edit is kept under backup.
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    fs::create_directories(dir / "dark");
    fs::create_directories(dir / "backup");
    for (const char* ext : {".LEV", ".O", ".INF"})
        fs::copy_file(level_test::sample_levels() / (std::string("HANGAR") + ext),
                      dir / "dark" / (std::string("HANGAR") + ext));
    const std::string before = test::read_file(dir / "dark" / "HANGAR.LEV");
    const auto r =
        test::run({test::program("levmap").string(), "dark\\HANGAR.LEV"},
                  {.cwd = dir.path(),
                   .env = {{"BRELK_KEYS", go("64", "24") + "v {Space} m 8 {Space} 0 {Enter}"},
                           {"BRELK_KEYS_FILE", std::nullopt}}});
    EXPECT_EQ(r.exit_code, 99);
    EXPECT_NE(r.err.find("the unsaved edits are kept in backup\\HANGAR.LEV"), std::string::npos)
        << r.err;
    EXPECT_EQ(test::read_file(dir / "dark" / "HANGAR.LEV"), before);
    EXPECT_EQ(differing(before, test::read_file(dir / "backup" / "HANGAR.LEV")).size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "backup" / "HANGAR.O"));  // not changed
}

TEST(Editor, ViewAndDamagedLevelsAreNotWritten) {
    const Edited view =
        edit(go("64", "24") + "v {Space} m 8 {Space} 0 {Enter} {Ctrl+S} {Esc}", {"--view"});
    EXPECT_EQ(view.lev, view.lev0);
    // A vertex after the walls: shown, the reason on the status line.
    const std::string damaged = level_test::kSampleLevels.empty() ? "" : [] {
        std::string s = test::read_file(level_test::sample_levels() / "HANGAR.LEV");
        return s + "  X: 1.00 Z: 1.00\r\n";
    }();
    const Edited d = edit("{Ctrl+S} {Esc}", {}, damaged);
    ASSERT_EQ(d.run.exit_code, 0) << d.run.err;
    EXPECT_EQ(d.lev, damaged);
    ASSERT_FALSE(d.shots.empty());
    EXPECT_EQ(test::text_at(d.shots.front(), 4, 445, 64, kYellow),
              "Read-only: dark\\HANGAR.LEV line 751: a vertex or count after the");
    // Over the cap: said so.
    const Edited large = edit("{Enter}", {}, std::string((8 << 20) + 1, '#'));
    EXPECT_EQ(large.run.exit_code, 50);
    EXPECT_NE(large.run.out.find("dark\\HANGAR.LEV is too large: over 8 MiB."), std::string::npos)
        << large.run.out;
}

}  // namespace
