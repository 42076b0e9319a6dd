// The Viewers menu and its .BM, .FME, .WAX and .VOC menus through the built
// brelk: directories, the shared palette, viewer runs, TEXOUT, the sound
// templates and BRELK.INI in the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/brelk_menus/fixture.hpp"

namespace menus_test {
namespace {

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// rfind with position 0 can match only at the very start, so the prefix further inside a line does
// not count. Matches keep the log's order, and an empty result means that no such command was
// logged.
std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& p) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(p, 0) == 0) out.push_back(l);
    return out;
}

TEST(ViewerMenus, StartWithTheCompiledInDirectoriesAndPalette) {
    Brelk b;
    test::RunResult r = b.run("v b {Esc} f {Esc} w {Esc} v {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    struct Case {
        // Keys 0 and 1 are v and b, so the .BM menu is on the screen before key 2, the {Esc} that
        // leaves it. Each following menu takes two more keys, one to open it and one to leave,
        // which gives 4, 6 and 8.
        std::size_t shot;
        const char* title;
        const char* dir;
        int dir_y;
        bool palette;
    };
    const Case cases[] = {
        {2, "      BRELK .BM  MENU", "textures", 50, true},
        {4, "     BRELK .FME MENU", "sprites", 50, true},
        {6, "     BRELK .WAX MENU", "sprites", 50, true},
        {8, "      BRELK .VOC MENU", "sounds", 65, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::optional<test::Image> shot = b.shot_before(c.shot);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(shows_text(*shot, OUT_X, OUT_Y + 8, c.title, MENU_FORE));
        EXPECT_TRUE(shows_text(*shot, X0 + 4, OUT_Y + c.dir_y, c.dir, MENU_DIR));
        if (c.palette) {
            EXPECT_TRUE(shows_text(*shot, X0 + 4, OUT_Y + 80, "dark\\brelk.pal", MENU_DIR));
        }
    }
    std::optional<test::Image> bm = b.shot_before(2);
    ASSERT_TRUE(bm);
    EXPECT_TRUE(shows_text(*bm, OUT_X, OUT_Y + 65, " Current .PAL for [V] & [2] is :", MENU_FORE));
    EXPECT_TRUE(shows_text(*bm, OUT_X, OUT_Y + 155, " [2].  .BM -> .BMP", MENU_FORE));
    std::optional<test::Image> view = b.shot_before(1);
    ASSERT_TRUE(view);
    EXPECT_TRUE(shows_text(*view, OUT_X, OUT_Y + 8, "    BRELK Viewers MENU", MENU_FORE));
}

TEST(ViewerMenus, TheDirectoryEditorChangesTheDirectoryOnEnterOnly) {
    const std::string longdir = "a_texture_directory_with_a_name_of_fifty_letters_1";
    // Fifty characters exceed the 40 that the menu shows, so the shortened display is exercised,
    // while the path with \WALL.BM added is 58 characters long and still fits the limit of 79.
    ASSERT_EQ(longdir.size(), 50u);
    struct Case {
        std::string edit;  // keys typed into the directory editor
        std::string dir;   // the directory afterwards
    };
    // {Ctrl+Y} empties the entry, which opens holding the present directory. {Enter} then takes
    // the typed text, and {Esc} drops it, so the second case must end with the compiled-in
    // directory.
    const Case cases[] = {
        {"{Ctrl+Y} " + longdir + " {Enter}", longdir},
        {"{Ctrl+Y} other {Esc}", "textures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Brelk b;
        fs::create_directory(b.brelk() / longdir);
        test::write_bytes(b.brelk() / longdir / "WALL.BM", simple_bm(4, 2, 1));
        // Both directories hold a WALL.BM, so the viewer runs in either case and only the path it
        // is given tells which directory was in use.
        test::write_bytes(b.brelk() / "textures" / "WALL.BM", simple_bm(4, 2, 1));
        test::RunResult r = b.run("v b c " + c.edit + " v {Enter} {Esc} {Esc} {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;

        std::vector<std::string> log = b.commands();
        // The listing made for viewing has two spaces before the bar and the one made for
        // converting has one. The comparison is exact, so the spacing counts.
        EXPECT_TRUE(has_line(log, "dir /B " + c.dir + "\\*.bm  | sort > temp\\bms.$$$"));
        EXPECT_TRUE(has_line(log, "texlook " + c.dir + "\\WALL.BM dark\\brelk.pal"));
        std::vector<Record> records = b.records();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].args.size(), 2u);
        EXPECT_EQ(records[0].path(0), (b.brelk() / c.dir / "WALL.BM").string());

        // The entry screen, then the menu showing at most 40 characters.
        std::vector<fs::path> shots = b.screenshots();
        // Keys 0 to 2 are v, b and c, so shot 3 shows the entry screen before any editing.
        std::optional<test::Image> entry = read_png(shots.at(3));
        ASSERT_TRUE(entry);
        EXPECT_TRUE(shows_text(*entry, OUT_X, OUT_Y + 8, "       .BM directory", MENU_FORE));
        EXPECT_TRUE(shows_text(*entry, OUT_X, OUT_Y + 50, "    Please enter .BM dir", MENU_FORE));
        // Counted from the end because the edit takes a different number of keys in each case. The
        // last three {Esc} leave the .BM menu, the Viewers menu and the main menu, so the third
        // shot from the end is the .BM menu.
        std::optional<test::Image> menu = read_png(shots.at(shots.size() - 3));
        ASSERT_TRUE(menu);
        std::string shown = c.dir.substr(0, 40);
        EXPECT_TRUE(shows_text(*menu, X0 + 4, OUT_Y + 50, shown, MENU_DIR));
        // Characters are 8 pixels wide: 40 of them end at 164 + 320 = 484, and the 16 columns from
        // there, room for two more characters, must hold nothing in the directory colour.
        int after = X0 + 4 + 8 * static_cast<int>(shown.size());
        for (int y = OUT_Y + 50; y < OUT_Y + 58; ++y)
            for (int x = after; x < after + 16; ++x) EXPECT_NE(menu->at(x, y), MENU_DIR);
    }
}

TEST(ViewerMenus, ThePaletteIsSharedByThePictureMenus) {
    struct Case {
        const char* keys;
        const char* listed;  // the directory whose palettes were listed
        std::vector<std::string> viewers;
    };
    const Case cases[] = {
        // OTHER.PAL picked in the .BM menu is the palette of the other two.
        {"v b p {Enter} {Down} {Enter} {Esc} f v {Enter} {Esc} {Esc} w v {Enter} {Esc} {Esc} "
         "{Esc} {Esc}",
         "dark",
         {"frmlook sprites\\GUARD.FME dark\\OTHER.PAL",
          "sprlook sprites\\GUARD.WAX dark\\OTHER.PAL"}},
        // Esc in the directory entry still lists it; Esc in the list keeps the file.
        {"v f p xyz {Esc} {Esc} v {Enter} {Esc} {Esc} {Esc} {Esc}",
         "dark",
         {"frmlook sprites\\GUARD.FME dark\\brelk.pal"}},
        {"v w p {Ctrl+Y} pals2 {Enter} {Enter} v {Enter} {Esc} {Esc} {Esc} {Esc}",
         "pals2",
         {"sprlook sprites\\GUARD.WAX pals2\\THIRD.PAL"}},
        // An empty palette directory stands for BRELK's own, shown as ".".
        {"v f p {Ctrl+Y} {Enter} {Enter} v {Enter} {Esc} {Esc} {Esc} {Esc}",
         ".",
         {"frmlook sprites\\GUARD.FME .\\OWN.PAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Brelk b;
        test::write_bytes(b.brelk() / "dark" / "brelk.pal", palette(1));
        // In the list this name stands second, after brelk.pal, because the order disregards case.
        // That is why the first script presses {Down} once before {Enter}.
        test::write_bytes(b.brelk() / "dark" / "OTHER.PAL", palette(2));
        fs::create_directory(b.brelk() / "pals2");
        test::write_bytes(b.brelk() / "pals2" / "THIRD.PAL", palette(3));
        test::write_bytes(b.brelk() / "OWN.PAL", palette(4));
        test::write_file(b.brelk() / "sprites" / "GUARD.FME", "fme");
        test::write_file(b.brelk() / "sprites" / "GUARD.WAX", "wax");
        test::RunResult r = b.run(c.keys);
        ASSERT_EQ(r.exit_code, 0) << r.err;

        std::vector<std::string> log = b.commands();
        // The runs are gathered by program, all frmlook lines before all sprlook lines, so the
        // expected lists must be written in that grouping and not simply in the order of the keys.
        std::vector<std::string> viewers = starting(log, "frmlook ");
        for (const auto& l : starting(log, "sprlook ")) viewers.push_back(l);
        EXPECT_EQ(viewers, c.viewers);
        EXPECT_TRUE(
            has_line(log, std::string("dir /B ") + c.listed + "\\*.pal | sort > temp\\pals.$$$"));
        EXPECT_TRUE(has_line(log, "del temp\\pals.$$$ > NUL"));
        // The log only proves that the del command was issued; this proves that the list file is
        // gone, also after a list left with {Esc}.
        EXPECT_FALSE(fs::exists(b.brelk() / "temp" / "pals.$$$"));
    }
}

TEST(ViewerMenus, NamesTooLongForTheirBuffersAreRefusedRatherThanCut) {
    // 75 characters: with "\WALL.BM" the texture's path no longer fits 79.
    const std::string deep(75, 'd');
    // The script first picks the long palette name and dismisses the refusal with {Space}, then
    // views WALL.BM from textures, and finally changes to the deep directory and tries to convert
    // there. The directory itself is accepted at 75 characters; only the joined path, 75 + 8 = 83,
    // is refused.
    Brelk b;
    fs::create_directory(b.brelk() / deep);
    test::write_bytes(b.brelk() / deep / "WALL.BM", simple_bm(4, 2, 1));
    test::write_bytes(b.brelk() / "textures" / "WALL.BM", simple_bm(4, 2, 1));
    // A palette name longer than the 19 characters the palette file holds.
    test::write_bytes(b.brelk() / "dark" / "a_palette_with_a_long_name.pal", palette(1));
    // Each refusal waits for a key on the text screen.
    test::RunResult r = b.run("v b p {Enter} {Enter} {Space} v {Enter} {Esc} c {Ctrl+Y} " + deep +
                              " {Enter} 2 {Enter} {Space} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> log = b.commands();
    // The one viewer run still names dark\brelk.pal: the refused palette replaced nothing, neither
    // whole nor cut short.
    EXPECT_EQ(starting(log, "texlook "),
              std::vector<std::string>{"texlook textures\\WALL.BM dark\\brelk.pal"});
    EXPECT_TRUE(starting(log, "texout ").empty());
    EXPECT_TRUE(has_line(log, "del temp\\bms.$$$ > NUL"));
    // A conversion under a shortened name would have left a second file here.
    for (const auto& e : fs::directory_iterator(b.brelk() / deep))
        EXPECT_EQ(e.path().filename(), "WALL.BM");
    EXPECT_NE(r.out.find("a_palette_with_a_long_name.pal"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(deep + "\\WALL.BM"), std::string::npos) << r.out;
}

TEST(ViewerMenus, ViewingOffersTheListAgainAfterEachViewerRun) {
    Brelk b;
    test::write_bytes(b.brelk() / "textures" / "AWALL.BM", simple_bm(4, 2, 1));
    test::write_bytes(b.brelk() / "textures" / "WALL.BM", simple_bm(4, 2, 2));
    // Key 3 runs the viewer on AWALL.BM, keys 4 and 5 move down and run it on WALL.BM, and key 6
    // leaves the list. The last three {Esc} leave the menus.
    test::RunResult r = b.run("v b v {Enter} {Down} {Enter} {Esc} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::vector<std::string> log = b.commands();
    // A single listing and a single deletion for two viewer runs: the list is made once, serves
    // until the user leaves it, and is then removed.
    EXPECT_EQ(starting(log, "dir /B "),
              std::vector<std::string>{"dir /B textures\\*.bm  | sort > temp\\bms.$$$"});
    EXPECT_EQ(starting(log, "texlook "),
              (std::vector<std::string>{"texlook textures\\AWALL.BM dark\\brelk.pal",
                                        "texlook textures\\WALL.BM dark\\brelk.pal"}));
    EXPECT_EQ(starting(log, "del "), std::vector<std::string>{"del temp\\bms.$$$ > NUL"});
    std::vector<Record> records = b.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "texlook");
    EXPECT_EQ(records[0].cwd, b.brelk().string());
    // The picker is back between the two runs, and the menu after the last.
    std::optional<test::Image> between = b.shot_before(4);
    ASSERT_TRUE(between);
    EXPECT_FALSE(shows_text(*between, OUT_X, OUT_Y + 8, "      BRELK .BM  MENU", MENU_FORE));
    std::optional<test::Image> menu = b.shot_before(7);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(shows_text(*menu, OUT_X, OUT_Y + 8, "      BRELK .BM  MENU", MENU_FORE));
}

TEST(ViewerMenus, ConvertingATextureWritesTheBmpBesideItThroughTexout) {
    Brelk b;
    test::write_bytes(b.brelk() / "textures" / "WALL.BM", simple_bm(4, 2, 5));
    test::write_bytes(b.brelk() / "dark" / "brelk.pal", palette(6));
    // Viewing needs an {Esc} to leave the list, but converting returns to the menu by itself, so
    // this script ends with three {Esc} where the viewing ones have four.
    test::RunResult r = b.run("v b 2 {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::vector<std::string> log = b.commands();
    EXPECT_TRUE(has_line(log, "dir /B textures\\*.bm | sort > temp\\bms.$$$"));
    EXPECT_TRUE(has_line(log, "texout textures\\WALL.BM dark\\brelk.pal textures\\WALL.BMp"));
    EXPECT_TRUE(has_line(log, "del temp\\bms.$$$ > NUL"));
    fs::path bmp;
    for (const auto& e : fs::directory_iterator(b.brelk() / "textures")) {
        std::string name = e.path().filename();
        // The output name is the texture's name with a p added, WALL.BMp in the command, and its
        // case on disk may differ, so names are compared in upper case.
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        if (name == "WALL.BMP") bmp = e.path();
    }
    ASSERT_FALSE(bmp.empty());
    Bytes out = test::read_bytes(bmp);
    // 14 + 40 bytes of headers and 256 colours of 4 bytes make 1078. A row of 4 one-byte pixels is
    // already a multiple of 4, so the two rows add 8 without padding.
    ASSERT_EQ(out.size(), 1078u + 8u);  // headers and colours, two rows of 4
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // One file, then the menu again.
    std::optional<test::Image> menu = b.shot_before(4);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(shows_text(*menu, OUT_X, OUT_Y + 8, "      BRELK .BM  MENU", MENU_FORE));
}

TEST(ViewerMenus, NamesThatAreNoPlainFileNamesAreRefusedWhenPicked) {
    // Legal Linux names that would reach outside the directory or change the
    // command line they are joined into.
    const char* const names[] = {"..\\..\\..\\OUTSIDE.BM",
                                 "C:WALL.BM",
                                 "A B.BM",
                                 "X|Y.BM",
                                 "X>Y.BM",
                                 "X%PATH%.BM",
                                 "X\"Y.BM"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Both ways of using a picked name are tried, converting and viewing. {Space} answers the
        // refusal; after viewing the list is still open, hence one {Esc} more.
        for (const char* keys : {"v b 2 {Enter} {Space} {Esc} {Esc} {Esc}",
                                 "v b v {Enter} {Space} {Esc} {Esc} {Esc} {Esc}"}) {
            Brelk b;
            test::write_bytes(b.brelk() / "textures" / name, simple_bm(4, 2, 5));
            test::RunResult r = b.run(keys);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            std::vector<std::string> log = b.commands();
            EXPECT_TRUE(starting(log, "texout ").empty());
            EXPECT_TRUE(starting(log, "texlook ").empty());
            EXPECT_NE(r.out.find("no plain file name"), std::string::npos) << r.out;
            EXPECT_TRUE(b.records().empty());
        }
    }
}

TEST(ViewerMenus, SoundsGoToTheConfiguredPlayerAndConverter) {
    Brelk b;
    test::write_file(b.brelk() / "sounds" / "A.VOC", "a");
    test::write_file(b.brelk() / "sounds" / "B.VOC", "b");
    // The player's list stays open for a second sound, so {Esc} must close it before 2 starts the
    // converter, which takes one file and returns to the menu.
    test::RunResult r = b.run("v v p {Enter} {Down} {Enter} {Esc} 2 {Enter} {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::vector<std::string> log = b.commands();
    // The prefix voc catches player and converter alike, which keeps their runs in one sequence
    // and so checks the order between them.
    std::vector<std::string> runs;
    for (const auto& l : log)
        if (l.rfind("voc", 0) == 0) runs.push_back(l);
    EXPECT_EQ(runs, (std::vector<std::string>{"vocplay sounds\\A.VOC", "vocplay sounds\\B.VOC",
                                              "vocconv sounds\\A.VOC"}));
    // One listing and one deletion belong to playing and another pair to converting, since each
    // makes its own list.
    EXPECT_EQ(starting(log, "dir /B ").size(), 2u);
    EXPECT_EQ(starting(log, "del temp\\vocs.$$$ > NUL").size(), 2u);
    std::vector<Record> records = b.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].name, "vocconv");
    ASSERT_EQ(records[2].args.size(), 1u);
    EXPECT_EQ(records[2].path(0), (b.brelk() / "sounds" / "A.VOC").string());
}

TEST(ViewerMenus, EveryMenuOpensBrelkIniInTheEditorWhateverEditAllowedSays) {
    Brelk b;
    b.write_ini("[BRELK-SECURITY]\r\nEDIT_ALLOWED=0\r\n");
    test::RunResult r = b.run("v b i {Esc} f I {Esc} w i {Esc} v i {Esc} {Esc} {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // One editor line for each of the four menus. The setting of 0 must not turn these into pager
    // runs, which the next check rules out.
    EXPECT_EQ(starting(b.commands(), "editor "), std::vector<std::string>(4, "editor BRELK.INI"));
    EXPECT_TRUE(starting(b.commands(), "pager ").empty());
    std::vector<Record> records = b.records();
    ASSERT_EQ(records.size(), 4u);
    for (const auto& rec : records) {
        EXPECT_EQ(rec.name, "editor");
        ASSERT_EQ(rec.args.size(), 1u);
        EXPECT_EQ(rec.path(0), (b.brelk() / "BRELK.INI").string());
    }
}

}  // namespace
}  // namespace menus_test
