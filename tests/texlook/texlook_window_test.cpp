// The window backend for real: the programs run on an X server of their own
// (Xvfb), keys are typed with xdotool, and pictures of the window taken from
// the X display must equal the program's own screenshots at the scale.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/support.hpp"
#include "tests/support/xdisplay.hpp"
#include "tests/support/xwindows.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Child;
using test::poll_until;
using test::wait_exit;

class Window : public test::XTest {
  protected:
    // Starts a program in the window backend, without a key script.
    pid_t start(const std::vector<std::string>& argv, const fs::path& cwd,
                std::map<std::string, std::string> extra = {}) {
        extra["BRELK_SCREENSHOTS"] = (cwd / "shots").string();
        return test::spawn(argv, x_->environment(extra), cwd, cwd / "output.txt");
    }

    // The window of that title, once it exists.
    std::string window_id(const std::string& title) { return x_->window_id("^" + title + "$"); }

    // Types keys into the window (xdotool key names).
    void keys(const std::string& id, const std::vector<std::string>& names) { x_->keys(id, names); }

    // Takes pictures of the window until one equals the screenshot scaled
    // by `scale` (the X server may show a frame a moment after it was drawn).
    // The differing pixels of the last picture, or -1 for a wrong size.
    long settle(const std::string& id, const test::Image& shot, int scale, const fs::path& file) {
        long wrong = -2;
        poll_until(
            [&] {
                auto picture = x_->picture(id, file);
                wrong = picture ? test::differences(*picture, shot, scale) : -2;
                return wrong == 0;
            },
            10000ms);
        return wrong;
    }
};

int count_shots(const fs::path& dir) {
    return static_cast<int>(test::screenshots(dir).size());
}

std::vector<std::uint8_t> simple_bm_64() {
    std::vector<std::uint8_t> b(32, 0);
    b[0] = 'B', b[1] = 'M', b[2] = ' ', b[3] = 0x1E;
    b[4] = 64, b[6] = 64, b[8] = 64, b[10] = 64;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            b.push_back(static_cast<std::uint8_t>(1 + (x * 5 + y * 3) % 254));
    return b;
}

std::vector<std::uint8_t> palette() {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < 256; ++i) {
        p.push_back(static_cast<std::uint8_t>(i % 64));
        p.push_back(static_cast<std::uint8_t>((3 * i) % 64));
        p.push_back(static_cast<std::uint8_t>(63 - i / 4));
    }
    return p;
}

TEST_F(Window, TexlookShowsTheHeadlessPictureAtTheScaleAndEndsOnEsc) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / "t.bm", simple_bm_64());
    test::write_bytes(dir / "p.pal", palette());
    Child child{start({test::program("texlook").string(), "t.bm", "p.pal"}, dir.path(),
                      {{"BRELK_SCALE", "2"}})};
    const pid_t pid = child.pid;
    ASSERT_GT(pid, 0);
    const std::string id = window_id("TEXLOOK");
    ASSERT_FALSE(id.empty()) << test::read_file(dir / "output.txt");
    ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 1; }));

    // The same picture as the headless screen, each pixel a 2 x 2 block.
    auto first = test::read_png(test::screenshots(dir / "shots")[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(287, 271), 1);
    EXPECT_EQ(first->at(286, 206), 255);
    EXPECT_EQ(settle(id, *first, 2, dir / "x1.png"), 0) << x_->report(id, dir / "x1.png");

    // A key draws the status lines; the window shows them too.
    keys(id, {"x"});
    ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 2; }));
    auto second = test::read_png(test::screenshots(dir / "shots")[1]);
    ASSERT_TRUE(second);
    int status_pixels = 0;
    for (int y = 4; y < 21; ++y)
        for (int x = 4; x < 40; ++x) status_pixels += second->at(x, y) == 255;
    EXPECT_GT(status_pixels, 40) << "the status lines";
    EXPECT_EQ(settle(id, *second, 2, dir / "x2.png"), 0) << x_->report(id, dir / "x2.png");

    keys(id, {"Escape"});
    EXPECT_EQ(wait_exit(pid, 20000ms), 0) << test::read_file(dir / "output.txt");
}

// The window is the screenshot scaled, pixel for pixel, at every whole
// scale: each picture row widened once and copied for the scale's rows.
TEST_F(Window, TheWindowEqualsTheScreenshotAtScalesOneToThree) {
    for (int scale : {1, 2, 3}) {
        test::TempDir dir;
        test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=0\n");
        test::write_bytes(dir / "t.bm", simple_bm_64());
        test::write_bytes(dir / "p.pal", palette());
        Child child{start({test::program("texlook").string(), "t.bm", "p.pal"}, dir.path(),
                          {{"BRELK_SCALE", std::to_string(scale)}})};
        ASSERT_GT(child.pid, 0);
        const std::string id = window_id("TEXLOOK");
        ASSERT_FALSE(id.empty()) << test::read_file(dir / "output.txt");
        ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 1; }));
        auto shot = test::read_png(test::screenshots(dir / "shots")[0]);
        ASSERT_TRUE(shot);
        EXPECT_EQ(settle(id, *shot, scale, dir / "x.png"), 0)
            << "scale " << scale << ": " << x_->report(id, dir / "x.png");
        keys(id, {"Escape"});
        EXPECT_EQ(wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
    }
}

TEST_F(Window, TheWindowFoundByItsTitleIsTheOneThatStays) {
    // A window made and then replaced by another of the same title would be
    // found by a tool that looked at the wrong moment, and its keys lost.
    test::CreatedWindows made(*x_);
    test::TempDir dir;
    Child child{start({test::program("stredit_probe").string(), "abc", "79", "38"}, dir.path())};
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 1; }));
    const std::string id = window_id("STREDIT_PROBE");
    EXPECT_EQ(made.ids(), std::vector<std::string>{id});
    keys(id, {"Escape"});
    EXPECT_EQ(wait_exit(child.pid, 20000ms), 0);
}

TEST_F(Window, AnEventForAWindowAlreadyGoneEndsNothing) {
    // SDL wakes its wait with an event sent to its window from a second
    // connection; the server may destroy the window first, and the error
    // then reaches the program while graphics are on or at their end.
    test::TempDir dir;
    Child child{start({test::program("graphics_probe").string(), "gone"}, dir.path())};
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
    EXPECT_EQ(test::read_file(dir / "output.txt"), "");
}

TEST_F(Window, KeysArriveAsThePcGivesThem) {
    // The editor, at the default scale, typed into with xdotool.
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::string result;
        int beeps;
    } cases[] = {
        {"characters, navigation, delete and backspace",
         {"Z", "x", "Home", "Delete", "End", "BackSpace", "Left", "dollar", "Return"},
         "13 [bc$Z]",
         0},
        {"F1, Alt+X and Up beep", {"F1", "alt+x", "Up", "Escape"}, "27 [abc]", 3},
        {"Ctrl+Y then Ctrl+R", {"ctrl+y", "q", "ctrl+r", "KP_Enter"}, "13 [abc]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Child child{
            start({test::program("stredit_probe").string(), "abc", "79", "38"}, dir.path())};
        const pid_t pid = child.pid;
        ASSERT_GT(pid, 0);
        const std::string id = window_id("STREDIT_PROBE");
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 1; }));
        keys(id, c.keys);
        EXPECT_EQ(wait_exit(pid, 20000ms), 0);
        std::string out = test::read_file(dir / "output.txt");
        EXPECT_NE(out.find(c.result + "\n"), std::string::npos) << out;
        int beeps = 0;
        for (std::size_t at = 0; (at = out.find("beep 2000", at)) != std::string::npos; ++at)
            ++beeps;
        EXPECT_EQ(beeps, c.beeps) << out;
    }
}

}  // namespace
