// The map editor in BRELK's window on an X server of the test's own (Xvfb):
// [L] [M] on the sample's HANGAR, a vertex moved by keys typed into the
// window, saved with Ctrl+S, then an unsaved edit that Esc asks about.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"
#include "tests/support/xdisplay.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class GeoeditWindow : public test::XTest {
  protected:
    fs::path root() const { return dir_.path() / "demo"; }
    fs::path brelk() const { return root() / "brelk"; }
    std::size_t shots() const { return test::screenshots(dir_ / "shots").size(); }

    // Presses one key in the window and waits for the next key wait.
    void key(const std::string& name) {
        const std::size_t before = shots();
        x_->keys(id_, {name});
        ASSERT_TRUE(test::poll_until([&] { return shots() > before; }, 60s))
            << name << "\n"
            << test::read_file(dir_ / "output.txt");
    }
    void keys(const std::vector<std::string>& names) {
        for (const auto& n : names) {
            ASSERT_NO_FATAL_FAILURE(key(n));
        }
    }

    test::TempDir dir_;
    std::string id_;
};

// The lines of b that differ from those of a at the same place.
std::vector<std::string> differing(const std::string& a, const std::string& b) {
    const auto x = test::lines(a), y = test::lines(b);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i)
        if (i >= x.size() || i >= y.size() || x[i] != y[i]) out.push_back(i < y.size() ? y[i] : "");
    return out;
}

TEST_F(GeoeditWindow, LevelsMapEditsAndSavesInBrelksWindowAndAsksAboutUnsavedEdits) {
    ASSERT_EQ(test::run({test::program("mkdemo").string(), root().string()}).exit_code, 0);
    test::Child child;
    child.pid = test::spawn(
        {(brelk() / "brelk").string()},
        x_->environment({{"BRELK_SCALE", "1"}, {"BRELK_SCREENSHOTS", (dir_ / "shots").string()}}),
        brelk(), dir_ / "output.txt");
    ASSERT_GT(child.pid, 0);
    id_ = x_->window_id("^BRELK$", 60s);
    ASSERT_FALSE(id_.empty()) << test::read_file(dir_ / "output.txt");
    ASSERT_TRUE(test::poll_until([&] { return shots() >= 1; }, 60s));
    // The level HANGAR chosen in the Levels menu, then [M].
    ASSERT_NO_FATAL_FAILURE(keys({"g", "j", "Escape", "l", "c", "Return", "m"}));
    const fs::path lev = brelk() / "dark" / "HANGAR.LEV";
    ASSERT_TRUE(fs::exists(lev));
    const std::string before = test::read_file(lev);
    // Vertices mode; the cursor to (64, 24); the vertex there moved by 8 0.
    ASSERT_NO_FATAL_FAILURE(keys({"v", "g", "ctrl+y", "6", "4", "space", "2", "4", "Return",
                                  "space", "m", "8", "space", "0", "Return", "ctrl+s"}));
    const std::string after = test::read_file(lev);
    const auto changed = differing(before, after);
    ASSERT_EQ(changed.size(), 2u);
    for (const auto& l : changed) EXPECT_EQ(l, "  X: 72.00 Z: 24.00\r");
    // Shift+Space adds the vertex at (64, 40) to the one selected; another
    // move of both, unsaved: Esc asks, Esc goes on editing, Esc and N end.
    ASSERT_NO_FATAL_FAILURE(keys({"g", "ctrl+y", "6", "4", "space", "4", "0", "Return"}));
    // Shift held down until the editor has read the Space: the shift state
    // is the window's at the moment the key is read.
    x_->tool({"/usr/bin/xdotool", "keydown", "shift"});
    ASSERT_NO_FATAL_FAILURE(key("space"));
    x_->tool({"/usr/bin/xdotool", "keyup", "shift"});
    ASSERT_NO_FATAL_FAILURE(keys({"m", "8", "space", "0", "Return", "ctrl+s"}));
    const std::string moved = test::read_file(lev);
    EXPECT_EQ(differing(after, moved).size(), 4u);
    // Shift+Right: both again, by the grid step.
    x_->tool({"/usr/bin/xdotool", "keydown", "shift"});
    ASSERT_NO_FATAL_FAILURE(key("Right"));
    x_->tool({"/usr/bin/xdotool", "keyup", "shift"});
    ASSERT_NO_FATAL_FAILURE(key("ctrl+s"));
    const auto stepped = differing(moved, test::read_file(lev));
    ASSERT_EQ(stepped.size(), 4u);
    EXPECT_EQ(std::count(stepped.begin(), stepped.end(), "  X: 88.00 Z: 24.00\r"), 2);
    EXPECT_EQ(std::count(stepped.begin(), stepped.end(), "  X: 80.00 Z: 40.00\r"), 2);
    // Sectors: room1 and the door beside it (whose west side the moves bent)
    // joined by J.
    ASSERT_NO_FATAL_FAILURE(keys({"s", "g", "ctrl+y", "3", "2", "space", "3", "2", "Return",
                                  "space", "g", "ctrl+y", "9", "2", "space", "3", "2", "Return"}));
    x_->tool({"/usr/bin/xdotool", "keydown", "shift"});
    ASSERT_NO_FATAL_FAILURE(key("space"));
    x_->tool({"/usr/bin/xdotool", "keyup", "shift"});
    ASSERT_NO_FATAL_FAILURE(keys({"j", "ctrl+s"}));
    EXPECT_NE(test::read_file(lev).find("NUMSECTORS 28\r\n"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(keys({"m", "8", "space", "0", "Return", "Escape"}));
    const auto asked = test::read_png(test::screenshots(dir_ / "shots").back());
    ASSERT_TRUE(asked);
    EXPECT_EQ(test::text_at(*asked, 4, 445, 38, 14), "Save changes to HANGAR.LEV? (Y/N/Esc)");
    const std::string saved = test::read_file(lev);
    ASSERT_NO_FATAL_FAILURE(keys({"Escape", "Escape", "n"}));
    EXPECT_EQ(test::read_file(lev), saved);
    // Back in BRELK's menu in the same window; closing it ends BRELK.
    test::run({test::program("xclose").string(), id_}, {.env = {{"DISPLAY", x_->display()}}});
    EXPECT_EQ(test::wait_exit(child.pid, 30s), 0) << test::read_file(dir_ / "output.txt");
}

}  // namespace
