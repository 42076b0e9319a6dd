// The main menu of the built brelk: its screen at 640 x 480, its keys, the
// OS shell and the launch of the game.
#include <gtest/gtest.h>

#include "tests/brelk/install.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"

namespace brelk_test {
namespace {

// The main menu's lines, at OUT_X = 208 and OUT_Y = 140 + the offset.
const std::vector<std::pair<int, std::string>> kMainMenu = {
    {8, " BRELK Main MENU v 2.14.00"},  {20, "  BRELK for Linux"},
    {50, " [F].  Full   .GOB Extract"}, {65, " [G].  Single .GOB Extract"},
    {80, " [L].  Levels  Menu"},        {95, " [T].  Special Text Files"},
    {110, " [V].  Viewers Menu"},       {140, " [X].  Launch DF"},
    {173, " [Z].  OS Shell"},           {188, "[Esc]  Exit BRELK"}};

TEST(MainMenu, ScreenAt640x480) {
    Install in;
    auto r = in.run("{Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    auto shots = in.screenshots();
    ASSERT_EQ(shots.size(), 1u);
    const auto shot = test::read_png(shots[0]);
    ASSERT_TRUE(shot);
    const test::Image& s = *shot;
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    // The box (160, 140) to (478, 338) in MENU_BORDER 9, the rule at y 170,
    // filled with MENU_BACK 14; outside it the screen is clear.
    for (int x = 160; x <= 478; ++x) {
        EXPECT_EQ(s.at(x, 140), 9) << x;
        EXPECT_EQ(s.at(x, 170), 9) << x;
        EXPECT_EQ(s.at(x, 338), 9) << x;
    }
    for (int y = 140; y <= 338; ++y) {
        EXPECT_EQ(s.at(160, y), 9) << y;
        EXPECT_EQ(s.at(478, y), 9) << y;
    }
    EXPECT_EQ(s.at(161, 141), 14);
    EXPECT_EQ(s.at(161, 337), 14);
    EXPECT_EQ(s.at(477, 337), 14);
    EXPECT_EQ(s.at(159, 140), 0);
    EXPECT_EQ(s.at(479, 339), 0);
    // The texts in MENU_FORE 15, read off the screen with the font's glyphs.
    for (const auto& [dy, text] : kMainMenu)
        EXPECT_TRUE(test::shows_text(s, 208, 140 + dy, text, 15, 14)) << text;
}

TEST(MainMenu, ColoursComeFromTheSettings) {
    Install in;
    in.write_ini("[BRELK-COLORS]\r\nMENU_FORE=4\r\nMENU_BACK=1\r\nMENU_BORDER=2\r\n");
    auto r = in.run("{Esc}");
    ASSERT_EQ(r.exit_code, 0);
    const auto s = test::read_png(in.screenshots().at(0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->at(160, 140), 2);
    EXPECT_EQ(s->at(300, 200), 1);
    EXPECT_TRUE(test::shows_text(*s, 208, 205, " [G].  Single .GOB Extract", 4, 1));
}

TEST(MainMenu, UnknownKeysOnlyRedraw) {
    Install in;
    auto r = in.run("h 5 {Up} {F3} {Esc}");
    ASSERT_EQ(r.exit_code, 0);
    auto shots = in.screenshots();
    ASSERT_EQ(shots.size(), 5u);
    const auto first = test::read_png(shots[0]);
    ASSERT_TRUE(first);
    for (const auto& shot : shots) {
        const auto again = test::read_png(shot);
        ASSERT_TRUE(again) << shot;
        EXPECT_EQ(again->index, first->index) << shot;
    }
    // Nothing but the start of graphics reached the command interpreter.
    EXPECT_EQ(in.commands(), (std::vector<std::string>{"cd " + in.brelk().string()}));
    EXPECT_EQ(in.record(), "");
}

TEST(MainMenu, LettersWorkInBothCases) {
    // Each letter opens its menu (or runs its program) in either case; the
    // sub-menus' titles show which one came up.
    struct Case {
        std::string keys;
        std::string title;
    };
    for (const Case& c :
         {Case{"f", "    Full .GOB Extract"}, Case{"F", "    Full .GOB Extract"},
          Case{"g", "    Single .GOB Extract"}, Case{"G", "    Single .GOB Extract"}}) {
        Install in;
        auto r = in.run(c.keys + " {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << c.keys;
        auto shots = in.screenshots();
        ASSERT_EQ(shots.size(), 3u) << c.keys;
        const auto menu = test::read_png(shots[1]);
        ASSERT_TRUE(menu) << c.keys;
        EXPECT_TRUE(test::shows_text(*menu, 208, 148, c.title, 15, 14)) << c.keys;
    }
    Install in;
    auto r = in.run("z Z x X {Esc}");
    ASSERT_EQ(r.exit_code, 0);
    std::string rec = in.record();
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = rec.find(what); at != std::string::npos; at = rec.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("run comspec\n"), 2u);
    EXPECT_EQ(count("run dark\n"), 2u);
}

TEST(MainMenu, ShellAndGameComeBackToBrelksDirectory) {
    Install in;
    auto r = in.run("x z {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The game runs in its installation directory, without arguments; the
    // shell after it in BRELK's directory.
    EXPECT_EQ(in.record(), "run dark\ncwd " + in.game().string() + "\nlock 0\nrun comspec\ncwd " +
                               in.brelk().string() + "\nlock 1\n");
    std::string home = "cd " + in.brelk().string();
    EXPECT_EQ(in.commands(), (std::vector<std::string>{home, "C:", "cd \\DARK", "dark", home,
                                                       in.brelk().string() + "/comspec", home}));
    EXPECT_NE(r.out.find("Type 'exit' to return to BRELK."), std::string::npos);
    // The main menu is back after each.
    auto shots = in.screenshots();
    ASSERT_EQ(shots.size(), 3u);
    const auto first = test::read_png(shots[0]), last = test::read_png(shots[2]);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(last->index, first->index);
}

TEST(MainMenu, GameInAHostDirectory) {
    Install in;
    // An installation directory written as a host path: no drive command.
    test::write_file(in.brelk() / "BRELK.INI", "[INSTALLED]\nDIR=" + in.game().string() +
                                                   "\n[BRELK-BGI]\n.BGI=SVGA256\nMODE=2\n");
    auto r = in.run("x {Esc}");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(in.record(), "run dark\ncwd " + in.game().string() + "\nlock 0\n");
    std::string home = "cd " + in.brelk().string();
    EXPECT_EQ(in.commands(),
              (std::vector<std::string>{home, "cd " + in.game().string(), "dark", home}));
}

}  // namespace
}  // namespace brelk_test
