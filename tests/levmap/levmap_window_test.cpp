// levmap in a window on an X server of its own (Xvfb): the mouse selects
// and drags (the map; in the editor, a vertex by grid steps), the wheel zooms.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/levmap/pair_level.hpp"
#include "tests/support/png.hpp"
#include "tests/support/support.hpp"
#include "tests/support/xdisplay.hpp"

namespace levmap_test {
namespace {

// levmap on the two-room level in a window of an X server of its own, at
// its first key wait.
class LevmapWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::executable("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(test::executable("/usr/bin/xdotool")) << "xdotool is missing";
        ASSERT_TRUE(test::executable("/usr/bin/import")) << "ImageMagick's import is missing";
        x = std::make_unique<test::XServer>();
        ASSERT_FALSE(x->display().empty()) << "Xvfb did not start";
        test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
        test::write_file(dir / "PAIR.LEV", kLev);
        std::vector<std::string> argv = {test::program("levmap").string()};
        for (const auto& a : arguments()) argv.push_back(a);
        child.pid = test::spawn(
            argv,
            x->environment({{"BRELK_SCALE", "1"}, {"BRELK_SCREENSHOTS", (dir / "shots").string()}}),
            dir.path(), dir / "output.txt");
        ASSERT_GT(child.pid, 0);
        id = x->window_id("^LEVMAP$");
        ASSERT_FALSE(id.empty()) << test::read_file(dir / "output.txt");
        ASSERT_TRUE(test::poll_until([&] { return !test::screenshots(dir / "shots").empty(); }));
    }

    virtual std::vector<std::string> arguments() const { return {"--view", "PAIR.LEV"}; }

    // What the window shows now, for a failure's message.
    std::string seen() const { return "\n" + x->report(id, dir / "window.png"); }

    std::unique_ptr<test::XServer> x;
    test::TempDir dir;
    test::Child child;
    std::string id;
};

TEST_F(LevmapWindow, APressSelectsTheSectorUnderTheMouseAndADragMovesTheMap) {
    using namespace std::chrono_literals;
    test::XServer& x = *this->x;
    // The colours as the window shows them: the screenshot's palette.
    const auto first = test::read_png(test::screenshots(dir / "shots")[0]);
    ASSERT_TRUE(first);
    const test::Rgb blue = first->palette[kBlue], red = first->palette[kLightRed];
    auto mouse = [&](const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"/usr/bin/xdotool"};
        argv.insert(argv.end(), words.begin(), words.end());
        x.tool(argv);
    };
    // Until the window's picture shows the colour at (px, py) or next to it
    // (the moves may come one by one or together, rounded either way).
    auto shows = [&](int px, int py, const test::Rgb& colour) {
        return test::poll_until([&] {
            auto picture = x.picture(id, dir / "window.png");
            if (!picture) return false;
            for (int dx = -1; dx <= 1; ++dx)
                if (picture->colour(px + dx, py) == colour) return true;
            return false;
        });
    };

    // A press inside the east room selects it.
    x.tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    mouse({"mousemove", "--sync", "--window", id, std::to_string(sx(48)), std::to_string(sy(16))});
    mouse({"mousedown", "1"});
    EXPECT_TRUE(shows(sx(40), sy(12), blue)) << "east not filled" << seen();
    EXPECT_TRUE(shows(sx(20), sy(20), first->palette[kBlack])) << "west still filled" << seen();
    mouse({"mouseup", "1"});

    // A drag of 60 pixels to the right from the west room: the press
    // selects it, the moves take the map along (the adjoined wall from x 320
    // to 380).
    mouse({"mousemove", "--sync", "--window", id, std::to_string(sx(16)), std::to_string(sy(16))});
    mouse({"mousedown", "1"});
    EXPECT_TRUE(shows(sx(20), sy(20), blue)) << "west not filled" << seen();
    for (int step = 1; step <= 6; ++step)
        mouse({"mousemove", "--sync", "--window", id, std::to_string(sx(16) + 10 * step),
               std::to_string(sy(16))});
    EXPECT_TRUE(shows(sx(32) + 60, sy(16), red)) << "the map did not move" << seen();
    mouse({"mouseup", "1"});
    EXPECT_TRUE(shows(sx(20) + 60, sy(20), blue)) << "west not filled where it went" << seen();

    x.keys(id, {"Escape"});
    EXPECT_EQ(test::wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
}

// The wheel zooms as + and - do: a step up changes the map, and - brings the
// first picture back.
TEST_F(LevmapWindow, TheWheelZoomsTheMap) {
    using namespace std::chrono_literals;
    test::XServer& x = *this->x;
    // The first frame as drawn: the window shows it a moment later, and a
    // picture taken before would be a map the keys never bring back.
    const auto first = test::read_png(test::screenshots(dir / "shots")[0]);
    ASSERT_TRUE(first);
    auto shown_is = [&](bool same) {
        return test::poll_until([&] {
            auto now = x.picture(id, dir / "window.png");
            const long wrong = now ? test::differences(*now, *first, 1) : -1;
            return wrong >= 0 && (wrong == 0) == same;
        });
    };
    ASSERT_TRUE(shown_is(true)) << "the window did not show the first frame" << seen();
    // The pointer starts at the centre of the display, which is the centre
    // of the window: a move there moves nothing, and `--sync` would wait in
    // vain for it. It goes elsewhere first.
    x.tool({"/usr/bin/xdotool", "mousemove", "--sync", "--window", id, "100", "100"});
    x.tool({"/usr/bin/xdotool", "mousemove", "--sync", "--window", id, "320", "240"});
    x.tool({"/usr/bin/xdotool", "click", "--window", id, "4"});
    EXPECT_TRUE(shown_is(false)) << "the wheel did not change the map" << seen();
    x.keys(id, {"minus"});
    EXPECT_TRUE(shown_is(true)) << "- did not undo the wheel's step" << seen();

    x.keys(id, {"Escape"});
    EXPECT_EQ(test::wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
}

// The editor: a press on a vertex selects it, a drag with the button held
// moves it by whole grid steps when the button is released.
class EditorWindow : public LevmapWindow {
  protected:
    std::vector<std::string> arguments() const override { return {"PAIR.LEV"}; }
};

TEST_F(EditorWindow, AVertexDraggedMovesByWholeGridSteps) {
    using namespace std::chrono_literals;
    test::XServer& x = *this->x;
    const auto first = test::read_png(test::screenshots(dir / "shots")[0]);
    ASSERT_TRUE(first);
    const test::Rgb yellow = first->palette[kYellow];
    auto mouse = [&](const std::vector<std::string>& words) {
        std::vector<std::string> argv = {"/usr/bin/xdotool"};
        argv.insert(argv.end(), words.begin(), words.end());
        x.tool(argv);
    };
    x.keys(id, {"v"});
    x.tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    // West's corner (0, 0); 76 pixels are 8 units at 9.5 pixels a unit.
    mouse({"mousemove", "--sync", "--window", id, "100", "100"});
    mouse({"mousemove", "--sync", "--window", id, std::to_string(sx(0)), std::to_string(sy(0))});
    mouse({"mousedown", "1"});
    // Selected: the yellow square 3 pixels round it (its right side, above
    // the cursor's cross).
    EXPECT_TRUE(test::poll_until([&] {
        auto p = x.picture(id, dir / "window.png");
        return p && p->colour(sx(0) + 3, sy(0) - 2) == yellow;
    })) << seen();
    for (int step = 1; step <= 4; ++step)
        mouse({"mousemove", "--sync", "--window", id, std::to_string(sx(0) + 19 * step),
               std::to_string(sy(0))});
    mouse({"mouseup", "1"});
    x.keys(id, {"ctrl+s"});
    x.keys(id, {"Escape"});
    EXPECT_EQ(test::wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
    const std::string saved = test::read_file(dir / "PAIR.LEV");
    std::string expected = kLev;
    expected.replace(expected.find("  X: 0.00 Z: 0.00\n"), 18, "  X: 8.00 Z: 0.00\n");
    EXPECT_EQ(saved, expected);
}

TEST_F(EditorWindow, ClosingTheWindowWithUnsavedEditsKeepsThemUnderBackup) {
    using namespace std::chrono_literals;
    test::XServer& x = *this->x;
    test::fs::create_directories(dir / "backup");
    // Vertices mode; (0, 0) selected by the cursor and moved by "8 0".
    x.keys(id, {"v", "g", "ctrl+y", "0", "space", "0", "Return", "space", "m", "8", "space", "0",
                "Return"});
    // Closed, the move unsaved, once the 13 keys are read: a screenshot at
    // each key wait, the first and one after each key.
    EXPECT_TRUE(test::poll_until([&] { return test::screenshots(dir / "shots").size() >= 14; }))
        << seen();
    test::run({test::program("xclose").string(), id}, {.env = {{"DISPLAY", x.display()}}});
    EXPECT_EQ(test::wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
    EXPECT_EQ(test::read_file(dir / "PAIR.LEV"), kLev);
    std::string expected = kLev;
    expected.replace(expected.find("  X: 0.00 Z: 0.00\n"), 18, "  X: 8.00 Z: 0.00\n");
    EXPECT_EQ(test::read_file(dir / "backup" / "PAIR.LEV"), expected)
        << test::read_file(dir / "output.txt");
}

}  // namespace
}  // namespace levmap_test
