// The level model: files saved unchanged come back byte for byte, whatever
// their line ends, comments and unknown keys; an edit rewrites only its
// lines and the counts that depend on it; what the model cannot place is
// named with its line and the level is not offered for editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/model.hpp"
#include "tests/level/fixtures.hpp"
#include "tests/level/sample_levels.hpp"
#include "tests/levmap/pair_level.hpp"
#include "tests/support/support.hpp"

namespace {

// Reads LEV, O and INF text into one level::Model and checks the text written back, the values
// read and the marks left for lines that do not fit. Text goes in through span_of and model, and
// comes out through write_lev, write_o and write_inf. The model holds each sector twice at the
// same index, in m.sectors for writing and in m.lev.sectors as values, so an edit has to change
// both lists in step. Once something cannot be placed, whole is false and reason names the first
// mark.
level::Bytes span_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A null o or inf is passed on as a missing file, which is not the same as a file that is present
// but empty. The names T.LEV and T.O are fixed here because they reappear at the front of the
// expected reasons.
level::Model model(const std::string& lev, const std::string* o = nullptr,
                   const std::string* inf = nullptr) {
    level::Bytes ob, in;
    if (o) ob = span_of(*o);
    if (inf) in = span_of(*inf);
    return level::read_model(span_of(lev), o ? &ob : nullptr, inf ? &in : nullptr, "T.LEV", "T.O");
}

// Ends without a line end and has a comment between two objects, both of which must survive
// saving. The last object names sound 3 although the list is empty.
const std::string kObjects =
    "O 1.1\nLEVELNAME TWO\nPODS 1\n POD: CRATE.3DO\nSPRS 2\n SPR: GUARD.WAX\n SPR: DROID.WAX\n"
    "FMES 1\n FME: TORCH.FME\nSOUNDS 0\nOBJECTS 3\n"
    " CLASS: 3D DATA: 0 X: 16.00 Y: -1.00 Z: 8.00 PCH: 0 YAW: 45.00 ROL: 0 DIFF: 2\n"
    " CLASS: SPRITE DATA: 1 X: 4 Y: 0 Z: 24\n  SEQ\n   LOGIC: GUARD\n   HEIGHT:  4\n  SEQEND\n"
    "# the last one\n CLASS: SOUND DATA: 3 X: 1 Z: 1";

// Uses CRLF where kObjects uses LF, so a model holding both has to keep the line ends of each file
// apart.
const std::string kInf =
    "INF 1.0\r\nLEVELNAME TWO\r\nITEMS 2\r\nITEM: SECTOR NAME: hall\r\n SEQ\r\n"
    "  CLASS: ELEVATOR MOVE_FLOOR\r\n  SLAVE: closet\r\n SEQEND\r\n"
    "ITEM: LINE NAME: hall NUM: 1\r\n SEQ\r\n  CLIENT: hall\r\n  MESSAGE: closet m_trigger\r\n"
    " SEQEND\r\n";

TEST(Model, FilesSavedUnchangedAreTheSameBytes) {
    // Several of these texts are damaged or cut short. They must still come back exactly, so a
    // writer that rebuilt lines from the values read would fail here: "AMBIENT lots" has no number
    // to rebuild from.
    std::vector<std::pair<std::string, std::string>> levs = {
        {"two rooms", level_test::kTwoRooms},
        {"pair", levmap_test::kLev},
        {"no last line end", levmap_test::kLev.substr(0, levmap_test::kLev.size() - 1)},
        {"blank lines at the end", levmap_test::kLev + "\n\n  \n"},
        {"lone CR and NUL", "LEV 2.1\rx\nSECTOR 0\n NAME a\0b\n VERTICES 0\n WALLS 0\n# end"},
        {"empty", ""},
        {"damaged",
         "SECTOR 0\n AMBIENT lots\n X: 0 Z: 0\n VERTICES 1\n X: 1e30 Z: 0\n WALLS 1\n"
         " WALL LEFT: 0 RIGHT: 9\n WALL RIGHT: 1\n X: 3 Z: 3\n VERTICES 4\n"},
        {"fuzz seed",
         test::read_file(test::fs::path(BRELK_SOURCE_DIR) / "fuzz/corpus/lev/small.lev")},
    };
    for (const auto& name : level_test::kSampleLevels)
        levs.push_back({name, test::read_file(level_test::sample_levels() / (name + ".LEV"))});
    // An empty text comes back empty whatever the code does, so a sample that was read as nothing
    // would prove nothing. Only the case meant to be empty may be.
    for (const auto& [what, lev] : levs) EXPECT_TRUE(what == "empty" || !lev.empty()) << what;
    for (const auto& [what, lev] : levs) {
        const level::Model m = model(lev);
        EXPECT_EQ(level::write_lev(m), lev) << what;
    }
    std::vector<std::pair<std::string, std::string>> os = {
        {"objects", kObjects},
        {"seq before objects",
         "SEQ\nCLASS: SPRITE X: 1 Z: 1\nSEQEND\nPOD: A\nCLASS: 3D X: q Z: 1\n"},
        {"fuzz seed", test::read_file(test::fs::path(BRELK_SOURCE_DIR) / "fuzz/corpus/o/small.o")},
    };
    for (const auto& name : level_test::kSampleLevels)
        os.push_back({name, test::read_file(level_test::sample_levels() / (name + ".O"))});
    // The LEV is empty here, so the O and the INF have to be kept without any sectors to refer to.
    for (const auto& [what, o] : os) {
        const level::Model m = model("", &o, &kInf);
        EXPECT_EQ(level::write_o(m), o) << what;
        EXPECT_EQ(level::write_inf(m), kInf) << what;
    }
    for (const auto& name : level_test::kSampleLevels) {
        const std::string inf = test::read_file(level_test::sample_levels() / (name + ".INF"));
        const std::string lev = test::read_file(level_test::sample_levels() / (name + ".LEV"));
        const level::Model m = model(lev, nullptr, &inf);
        // The sample INF files are read with their own LEV, and nothing in either may be marked;
        // the reason is printed if something is.
        EXPECT_TRUE(m.whole) << name << ": " << m.reason;
        EXPECT_EQ(level::write_inf(m), inf) << name;
    }
}

TEST(Model, ReadsWhatTheViewerReads) {
    const std::string o = kObjects;
    const level::Model m = model(level_test::kTwoRooms, &o);
    // read_lev is the reader that drops or mends damaged lines. On a sound file the two readers
    // must agree, or an editor would show another level than the viewer.
    const level::Lev lossy = level::read_lev(span_of(level_test::kTwoRooms));
    ASSERT_TRUE(m.whole) << m.reason;
    ASSERT_EQ(m.lev.sectors.size(), lossy.sectors.size());
    EXPECT_EQ(m.lev.textures, lossy.textures);
    for (std::size_t i = 0; i < lossy.sectors.size(); ++i) {
        const auto &a = m.lev.sectors[i], &b = lossy.sectors[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.ambient, b.ambient);
        EXPECT_EQ(a.floor_texture, b.floor_texture);
        EXPECT_EQ(a.ceiling_altitude, b.ceiling_altitude);
        // These sizes have to match before the wall loop below, which indexes both lists by the
        // length of one.
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        ASSERT_EQ(a.walls.size(), b.walls.size());
        for (std::size_t j = 0; j < a.walls.size(); ++j) {
            EXPECT_EQ(a.walls[j].left, b.walls[j].left);
            EXPECT_EQ(a.walls[j].adjoin, b.walls[j].adjoin);
            EXPECT_EQ(a.walls[j].mirror, b.walls[j].mirror);
        }
    }
    ASSERT_EQ(m.objects.objects.size(), 3u);
    EXPECT_EQ(m.objects.sprites.size(), 2u);
    EXPECT_EQ(m.objects.objects[1].logic, (std::vector<std::string>{"LOGIC: GUARD", "HEIGHT: 4"}));
    EXPECT_EQ(m.objects.objects[2].class_name, "SOUND");
}

TEST(Model, WhatCannotBePlacedIsNamedWithItsLine) {
    const struct {
        std::string lev, reason;
    } cases[] = {
        {"SECTOR 0\n AMBIENT lots\n VERTICES 0\n WALLS 0\n",
         "T.LEV line 1: a sector property that is not a number"},
        {"SECTOR 0\n VERTICES 1\n X: 1e30 Z: 0\n WALLS 0\n",
         "T.LEV line 3: a vertex whose X: or Z: is not a number in range"},
        {"SECTOR 0\n VERTICES 1\n X: 0 Z: 0\n WALLS 1\n WALL LEFT: 0 RIGHT: 1\n",
         "T.LEV line 5: a wall naming a vertex that does not exist"},
        {"SECTOR 0\n VERTICES 1\n X: 0 Z: 0\n WALLS 1\n WALL LEFT: 0 RIGHT: 0 ADJOIN: 1\n",
         "T.LEV line 5: an ADJOIN naming a sector that does not exist"},
        {"SECTOR 0\n VERTICES 0\n WALLS 0\n X: 0 Z: 0\n",
         "T.LEV line 4: a vertex or count after the walls"},
        {"SECTOR 0\n X: 0 Z: 0\n VERTICES 0\n WALLS 0\n",
         "T.LEV line 2: a vertex or wall before VERTICES"},
        {"SECTOR 0\n NAME a\n", "T.LEV line 1: a sector without VERTICES"},
        {"TEXTURES 1\n TEXTURE:\n", "T.LEV line 2: TEXTURE: without a name"},
    };
    for (const auto& c : cases) {
        const level::Model m = model(c.lev);
        EXPECT_FALSE(m.whole) << c.lev;
        EXPECT_EQ(m.reason, c.reason) << c.lev;
        // A level refused for editing is still written back unchanged, so saving it loses nothing.
        EXPECT_EQ(level::write_lev(m), c.lev);
    }
    // Faults in the O carry its own name and line count, even beside an empty LEV.
    const std::string o = "OBJECTS 1\n CLASS: 3D X: 1 Z: 2\n POD: LATE.3DO\n";
    const level::Model m = model("", &o);
    EXPECT_EQ(m.reason, "T.O line 3: a list entry after the objects");
}

TEST(Model, NumbersInTheStyleOfTheWordTheyReplace) {
    // The old word sets the number of decimals: 40 over "32.00" gives "40.00", over "32" gives
    // "40". A fraction over a whole number gets two decimals so that it is not lost, and so does a
    // value replacing an exponent or an empty word. -0.001 rounds to zero and drops its minus
    // sign.
    const struct {
        double value;
        const char* old;
        const char* written;
    } cases[] = {
        {40, "32.00", "40.00"}, {-8.126, "0.00", "-8.13"}, {40, "32", "40"},
        {40.5, "32", "40.50"},  {1, "0.0000", "1.0000"},   {-0.001, "0.00", "0.00"},
        {2, "1e3", "2.00"},     {3, "", "3.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(level::number_like(c.value, c.old), c.written) << c.old;
    // Position 1 is the first word after the key. Only that word changes; the double space and the
    // comment stay.
    EXPECT_EQ(level::set_field("  X: 1.00  Z: 2.00 # here", "Z:", 1, "3.00"),
              "  X: 1.00  Z: 3.00 # here");
    // A key that is absent is added after the last field but before the comment, where it would
    // otherwise be ignored.
    EXPECT_EQ(level::set_field("  WALL LEFT: 0 RIGHT: 1 # c", "LIGHT:", 1, "4"),
              "  WALL LEFT: 0 RIGHT: 1 LIGHT: 4 # c");
    // Position 3 lies past the end of the list, so the missing position 2 is filled with 0 first.
    EXPECT_EQ(level::set_field(" MID: 3", "MID:", 3, "1.00"), " MID: 3 0 1.00");
}

TEST(Model, CountsAndSectorNumbersFollowTheirLists) {
    level::Model m = model(level_test::kTwoRooms);
    ASSERT_TRUE(m.whole);
    // One vertex fewer in the closet, a sector gone from the front.
    m.sectors[1].vertices.pop_back();
    // The same vertex leaves both lists, as does the hall below; changing one list alone would
    // leave lines and values out of step.
    m.lev.sectors[1].vertices.pop_back();
    m.sectors.erase(m.sectors.begin());
    m.lev.sectors.erase(m.lev.sectors.begin());
    const std::string out = level::write_lev(m);
    // The expected text is cut from the fixture by hand. Its wall line is left alone, so LEFT: 1
    // and ADJOIN: 0 stay as written: saving updates counts and sector numbers but does not
    // renumber what walls refer to.
    std::string expected = level_test::kTwoRooms;
    expected.replace(expected.find("NUMSECTORS 2"), 12, "NUMSECTORS 1");
    // The hall has to go first, because it contains the same "X: 32.00 Z: 32.00" line and the
    // searches below take the first match, which must be the closet's.
    expected.erase(expected.find("SECTOR 0\r\n"),
                   expected.find("SECTOR 1\r\n") - expected.find("SECTOR 0\r\n"));
    expected.replace(expected.find("SECTOR 1"), 8, "SECTOR 0");
    expected.replace(expected.find("VERTICES 2"), 10, "VERTICES 1");
    expected.erase(expected.find("  X: 32.00 Z: 32.00\r\n"), 21);
    EXPECT_EQ(out, expected);
}

}  // namespace

// A LEV of several MiB is read in runs of whole sectors at once: the model
// is the one line-by-line reading gives, every mark in the order of its
// lines (the adjoins' last, then the O's), the sectors numbered as read.
TEST(Model, LargeLevelsReadInRunsAsLineByLine) {
    // Both line ends are tried, since a run has to start at a whole line under either.
    for (const std::string eol : {"\n", "\r\n"}) {
        std::string lev = "LEV 2.1" + eol + "LEVELNAME BIG" + eol + "X: 1 Z: 1" + eol;
        // Holds the number of the last line written, counting from 1. The three opening lines are
        // already in, and the third is a vertex outside any sector, hence the first mark.
        long line = 3;
        std::vector<std::pair<long, std::string>> marks = {
            {3, "a vertex or wall before the first SECTOR"}};
        constexpr int kSectors = 16000;
        std::vector<int> bad_vertex(kSectors, -1);
        for (int k = 0; k < kSectors; ++k) {
            // Text is added only through put, so that line stays in step with it and can be used
            // directly in the expected marks.
            auto put = [&](const std::string& text) {
                lev += text + eol;
                ++line;
            };
            // Taken before put, because a sector without WALLS is only found later but is marked
            // at its header.
            const long header = line + 1;
            put("SECTOR " + std::to_string(k));
            put(" NAME s" + std::to_string(k));
            put(" FLOOR ALTITUDE " + std::to_string(k));
            put(" # a comment between the properties");
            put(" VERTICES 4");
            for (int v = 0; v < 4; ++v) {
                // Hits sectors 5, 1002, 1999 and so on, spreading the faults through the text so
                // that they do not all fall in one run. Three good vertices remain, enough for the
                // walls, which name 0 to 2, so no wall is marked as well.
                if (k % 997 == 5 && v == 2) {
                    put("  X: bad Z: 0");
                    marks.push_back({line, "a vertex whose X: or Z: is not a number in range"});
                    bad_vertex[k] = v;
                    continue;
                }
                put("  X: " + std::to_string(k + v) + ".00 Z: " + std::to_string(v) + ".00");
            }
            // Hits sectors 7, 1506, 3005 and so on; none of them is also hit by the bad vertex
            // rule, so a sector has at most one of these two faults.
            if (k % 1499 == 7) {  // its walls left out
                marks.push_back({header, "a sector without WALLS"});
                continue;
            }
            put(" WALLS 3");
            for (int w = 0; w < 3; ++w)
                put("  WALL LEFT: " + std::to_string(w) + " RIGHT: " + std::to_string((w + 1) % 3) +
                    " ADJOIN: " + std::to_string(k == kSectors - 1 && w == 1 ? kSectors : -1) +
                    " MIRROR: -1 WALK: -1");
        }
        // The last sector's middle wall has ADJOIN: 16000, one past the highest sector number,
        // 15999. One more wall follows it, so its line is line - 1.
        marks.push_back({line - 1, "an ADJOIN naming a sector that does not exist"});
        // Guards the point of the test: a shorter text might not be split into runs at all.
        ASSERT_GT(lev.size(), 4u << 20);
        const std::string o = "OBJECTS 1" + eol + " CLASS: 3D X: 1 Z: 2" + eol + " POD: LATE.3DO";
        const level::Model m = model(lev, &o);
        std::vector<std::pair<long, std::string>> read;
        // Only the LEV's marks are compared here; the O's misplaced POD adds one more, checked on
        // its own below.
        for (const level::Mark& k : m.marks)
            if (k.file == level::kLevFile) read.push_back({k.line, k.text});
        EXPECT_EQ(read, marks);
        ASSERT_FALSE(m.marks.empty());
        EXPECT_EQ(m.marks.back().file, level::kOFile);
        EXPECT_EQ(m.marks.back().line, 3);
        // The reason comes from the earliest mark in the file, not from whichever run finished
        // first.
        EXPECT_EQ(m.reason, "T.LEV line 3: a vertex or wall before the first SECTOR");
        EXPECT_EQ(m.eol_lev, eol);
        EXPECT_EQ(level::write_lev(m), lev);
        ASSERT_EQ(m.sectors.size(), static_cast<std::size_t>(kSectors));
        ASSERT_EQ(m.lev.sectors.size(), static_cast<std::size_t>(kSectors));
        for (int k = 0; k < kSectors; ++k) {
            const level::Sector& s = m.lev.sectors[k];
            // Numbers counted afresh in each run would show here as soon as the second run starts.
            ASSERT_EQ(m.sectors[k].index_read, k);
            ASSERT_EQ(s.name, "s" + std::to_string(k));
            ASSERT_EQ(s.floor_altitude, k);
            // The bad vertex is left out of the values, giving 3 instead of 4, though its line is
            // still written back above.
            ASSERT_EQ(s.vertices.size(), bad_vertex[k] < 0 ? 4u : 3u) << k;
            ASSERT_EQ(s.vertices[0].x, k);
            ASSERT_EQ(s.walls.size(), k % 1499 == 7 ? 0u : 3u) << k;
        }
        // Line numbers run on across the runs: each sector's header line.
        long no = 4;
        for (int k = 0; k < kSectors; ++k) {
            ASSERT_EQ(m.sectors[k].header.no, no) << k;
            no += 5 + 4 + (k % 1499 == 7 ? 0 : 4);
        }
        ASSERT_EQ(m.objects.objects.size(), 1u);
        // The object is kept and the misplaced POD is written back in its place, even though it
        // was marked.
        EXPECT_EQ(level::write_o(m), o);
    }
}
