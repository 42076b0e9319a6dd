// `./run demo` as a user meets it on a machine with a display (an Xvfb of
// the test's own): it makes the sample, BRELK's window shows the main menu,
// exactly as the headless screen draws it, and closing the window ends BRELK
// cleanly. Without a display it says how to run headless. The demo runs the
// programs of this build (BRELK_DEMO_BIN), so it builds nothing.
#include <gtest/gtest.h>

#include "tests/support/support.hpp"
#include "tests/support/xdisplay.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Demo, StartsBrelkInAWindowOnTheSampleAndClosingTheWindowEndsIt) {
    if (!test::executable("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    test::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    test::TempDir dir;
    fs::path demo = dir / "demo";
    pid_t pid = test::spawn({(fs::path(BRELK_SOURCE_DIR) / "run").string(), "demo"},
                            x.environment({{"BRELK_DEMO_DIR", demo.string()},
                                           {"BRELK_DEMO_BIN", BRELK_BIN_DIR},
                                           {"BRELK_SCALE", "1"},
                                           {"BRELK_SCREENSHOTS", (dir / "shots").string()}}),
                            dir.path(), dir / "output.txt");
    ASSERT_GT(pid, 0);
    const std::string id = x.window_id("^BRELK", 60s);
    ASSERT_FALSE(id.empty()) << test::read_file(dir / "output.txt");
    EXPECT_TRUE(fs::exists(demo / "brelk" / "brelk.run"));

    // The window shows what the headless screen shows: the main menu.
    ASSERT_TRUE(test::poll_until([&] { return !test::screenshots(dir / "shots").empty(); }));
    auto shot = test::read_png(test::screenshots(dir / "shots").front());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->at(160, 140), 11);  // the box's corner in the sample's border colour
    long wrong = -2;
    test::poll_until(
        [&] {
            auto picture = x.picture(id, dir / "window.png");
            wrong = picture ? test::differences(*picture, *shot, 1) : -2;
            return wrong == 0;
        },
        10s);
    EXPECT_EQ(wrong, 0);

    // Closing the window ends BRELK through its clean exit: code 0, lock gone.
    test::run({test::program("xclose").string(), id}, {.env = {{"DISPLAY", x.display()}}});
    EXPECT_EQ(test::wait_exit(pid, 30s), 0) << test::read_file(dir / "output.txt");
    EXPECT_FALSE(fs::exists(demo / "brelk" / "brelk.run"));
}

TEST(Demo, WithoutADisplaySaysHowToRunHeadless) {
    test::TempDir dir;
    auto r = test::run({(fs::path(BRELK_SOURCE_DIR) / "run").string(), "demo"},
                       {.cwd = dir.path(),
                        .env = {{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"BRELK_VIDEO", std::nullopt},
                                {"BRELK_DEMO_DIR", (dir / "demo").string()},
                                {"BRELK_DEMO_BIN", BRELK_BIN_DIR}}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("BRELK_VIDEO=headless"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir / "demo" / "brelk" / "BRELK.INI"));
}

}  // namespace
