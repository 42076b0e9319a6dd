// BRELK in its window: what it draws shows as it is drawn, and its one
// window lasts through the commands it runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/brelk/install.hpp"
#include "tests/support/png.hpp"
#include "tests/support/xdisplay.hpp"

namespace brelk_test {
namespace {

using namespace std::chrono_literals;
using test::poll_until;

class BrelkWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::executable("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(test::executable("/usr/bin/xdotool")) << "xdotool is missing";
        ASSERT_TRUE(test::executable("/usr/bin/import")) << "ImageMagick's import is missing";
        x_ = std::make_unique<test::XServer>();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    }

    // Starts brelk at scale 1 in its directory; the keys come from the
    // window, or from the script when keys is not empty.
    void start(const std::string& keys = "", std::map<std::string, std::string> extra = {}) {
        extra["BRELK_SCALE"] = "1";
        extra["BRELK_SCREENSHOTS"] = (in_.root() / "shots").string();
        extra["BRELK_RECORD"] = (in_.root() / "record.txt").string();
        extra["COMSPEC"] = (in_.brelk() / "comspec").string();
        if (!keys.empty()) extra["BRELK_KEYS"] = keys;
        child_.pid = test::spawn({(in_.brelk() / "brelk").string()}, x_->environment(extra),
                                 in_.brelk(), in_.root() / "output.txt");
        ASSERT_GT(child_.pid, 0);
        id_ = x_->window_id("^BRELK$");
        ASSERT_FALSE(id_.empty()) << output();
    }

    std::string output() const { return test::read_file(in_.root() / "output.txt"); }
    std::size_t shots() const { return test::screenshots(in_.root() / "shots").size(); }

    // Types one key into the window and waits for the next key wait.
    void key(const std::string& name) {
        std::size_t before = shots();
        x_->tool({"/usr/bin/xdotool", "key", "--window", id_, name});
        ASSERT_TRUE(poll_until([&] { return shots() > before; })) << name << "\n" << output();
    }

    // The windows named BRELK on the display.
    int windows() const {
        std::string ids = x_->tool({"/usr/bin/xdotool", "search", "--name", "^BRELK$"});
        int n = 0;
        for (char c : ids) n += c == '\n';
        return n;
    }

    std::optional<test::Image> picture(const std::string& name) const {
        return x_->picture(id_, in_.root() / name);
    }

    int end() {
        test::run({test::program("xclose").string(), id_}, {.env = {{"DISPLAY", x_->display()}}});
        return test::wait_exit(child_.pid, 30s);
    }

    std::unique_ptr<test::XServer> x_;
    Install in_;
    test::Child child_;
    std::string id_;
};

TEST_F(BrelkWindow, ThePaletteNameChangesColourWithoutAKey) {
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    for (const char* k : {"g", "j", "Escape", "l", "c", "Return", "p"})
        ASSERT_NO_FATAL_FAILURE(key(k));
    // The name, "dark\OUTPOST.PAL" at (20, maxy - 10), cycles through the
    // colours while the program waits for a key.
    const int left = 20, right = 20 + 8 * 16, top = 469, bottom = 477;
    std::optional<test::Image> first, later;
    ASSERT_TRUE(poll_until([&] { return (first = picture("first.png")).has_value(); }));
    long in_name = 0, elsewhere = 0;
    ASSERT_TRUE(poll_until([&] {
        later = picture("later.png");
        if (!later || later->width != first->width || later->height != first->height) return false;
        in_name = elsewhere = 0;
        for (int y = 0; y < first->height; ++y)
            for (int x = 0; x < first->width; ++x)
                if (first->colour(x, y) != later->colour(x, y))
                    ++(x >= left && x < right && y >= top && y < bottom ? in_name : elsewhere);
        return in_name > 0;
    }));
    EXPECT_EQ(elsewhere, 0);
    x_->tool({"/usr/bin/xdotool", "key", "--window", id_, "Escape"});
    EXPECT_EQ(end(), 0) << output();
}

TEST_F(BrelkWindow, TheProgressScreenShowsDuringAnExtraction) {
    // pullfile holds until the picture is taken.
    fs::remove(in_.brelk() / "pullfile");
    fs::copy_file(BRELK_RECORDER, in_.brelk() / "pullfile");
    const fs::path hold = in_.root() / "hold";
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    start("f x {Enter} {Esc} {Esc} {Esc}", {{"BRELK_HOLD", hold.string()}});
    int fd = -1;
    ASSERT_TRUE(poll_until([&] { return (fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << output();
    // "      GOB Extraction" at the menu's text origin, 8 lines down: every set
    // pixel of the glyphs in one colour, every other one of the cells in another.
    Screen glyphs;
    ASSERT_TRUE(poll_until([&] {
        auto shot = picture("progress.png");
        if (!shot) return false;
        Screen s{shot->width, shot->height, {}};
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                auto c = shot->colour(x, y);
                s.pixels.push_back(static_cast<std::uint8_t>(c == test::Rgb{255, 255, 255} ? 15
                                                             : c == test::Rgb{255, 255, 85} ? 14
                                                                                            : 0));
            }
        return shows_text(s, 208, 148, "      GOB Extraction", 15, 14);
    }));
    close(fd);
    EXPECT_EQ(test::wait_exit(child_.pid, 30s), 0) << output();
}

TEST_F(BrelkWindow, OneWindowThroughManyCommands) {
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(key("z"));
        ASSERT_EQ(windows(), 1);
        ASSERT_EQ(x_->window_id("^BRELK$"), id_);
    }
    EXPECT_EQ(test::read_file(in_.root() / "record.txt").find("lock 0"), std::string::npos);
    EXPECT_EQ(end(), 0) << output();
    EXPECT_FALSE(fs::exists(in_.brelk() / "brelk.run"));
    EXPECT_EQ(windows(), 0);
}

}  // namespace
}  // namespace brelk_test
