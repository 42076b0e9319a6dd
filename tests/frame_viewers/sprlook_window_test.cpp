// sprlook in the window on an X server of its own (Xvfb): without any key
// the sprite moves, so pictures of the window taken a moment apart differ.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/png.hpp"
#include "tests/support/spritefile.hpp"
#include "tests/support/support.hpp"
#include "tests/support/xdisplay.hpp"

namespace {

using namespace std::chrono_literals;

// Three frames of one cell each, in colours far apart, at 20 frames a second.
test::Bytes walking_sprite() {
    test::WaxFile w;
    std::vector<long> frames;
    for (int f = 0; f < 3; ++f) {
        const long c = w.cell(test::plain_cell(40, 40, test::Bytes(1600, 60 + 60 * f)));
        frames.push_back(w.frame(-20, -40, 0, c));
    }
    w.actions({w.action(20, {w.sequence(frames)})});
    return w.bytes;
}

TEST(SprlookWindow, TheAnimationAdvancesWithoutKeys) {
    if (!test::executable("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(test::executable("/usr/bin/xdotool")) << "xdotool is missing";
    ASSERT_TRUE(test::executable("/usr/bin/import")) << "ImageMagick's import is missing";
    test::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / "t.wax", walking_sprite());
    test::Bytes pal(768);
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>((i * 7) % 64);
    test::write_bytes(dir / "p.pal", pal);
    test::Child child{test::spawn({test::program("sprlook").string(), "t.wax", "p.pal"},
                                  x.environment({{"BRELK_SCALE", "1"}}), dir.path(),
                                  dir / "output.txt")};
    ASSERT_GT(child.pid, 0);
    const std::string id = x.window_id("^SPRLOOK$");
    ASSERT_FALSE(id.empty()) << test::read_file(dir / "output.txt");

    // The centre of the sprite, in two pictures taken one after the other,
    // until they show different frames.
    auto centre = [&](const char* name) {
        auto picture = x.picture(id, dir / name);
        return picture ? picture->colour(319, 219) : test::Rgb{};
    };
    test::Rgb first = centre("a.png");
    bool moved = test::poll_until(
        [&] {
            const test::Rgb next = centre("b.png");
            const bool differ = next != first;
            first = next;
            return differ;
        },
        20000ms);
    EXPECT_TRUE(moved) << "the sprite stood still\n" << x.report(id, dir / "b.png");

    x.keys(id, {"Escape"});
    EXPECT_EQ(test::wait_exit(child.pid, 20000ms), 0) << test::read_file(dir / "output.txt");
}

}  // namespace
