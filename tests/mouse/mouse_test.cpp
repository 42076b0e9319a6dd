// The toolkit's mouse and joystick functions, and mouse buttons as virtual
// keys, with a stand-in mouse.
#include "toolkit/mouse.hpp"

#include <gtest/gtest.h>

#include "platform/joystick/joystick.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/mouse/mouse.hpp"
#include "toolkit/keys.hpp"

namespace {

// A test sets the fields directly, and the toolkit sees the new state on its next call. Each
// instance lives in a test body and is gone before TearDown runs.
class FakeMouse : public mouse::Source {
  public:
    int held = 0;
    int x = 0, y = 0;
    int buttons() override { return held; }
    void position(int& px, int& py) override {
        px = x;
        py = y;
    }
};

// Adds no keys when the keyboard asks the window for events, so the only keys waiting are those a
// test pushes itself.
void no_window_events(int) {}

// Keys and shift flags from a stand-in window, so no terminal is read.
class Mouse : public testing::Test {
  protected:
    void SetUp() override { keyboard::set_window_source(no_window_events); }
    // Runs InitMouseDriver last, with both the source and the window mouse gone, so that it finds
    // no driver and sets MousePresent back to 0 for the next test.
    void TearDown() override {
        mouse::set_source(nullptr);
        mouse::set_window_mouse(false);
        keyboard::set_window_source(nullptr);
        InitMouseDriver();
    }
};

TEST_F(Mouse, WithoutADriverNothingAnswers) {
    InitMouseDriver();
    EXPECT_EQ(MousePresent, 0);
    // Starts from 5 so that a call which leaves its outputs alone is noticed. The position then
    // reads -1, which cannot be mistaken for the valid pixel 0.
    int b = 5, x = 5, y = 5;
    GetMouseButtons(&b);
    EXPECT_EQ(b, 0);
    GetMousePos(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    GetMouseTextPos(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(mousehit(), 0);
    EXPECT_EQ(VKhit(), 0);
}

TEST_F(Mouse, AFoundDriverIsUsedOnlyAfterInitMouseDriver) {
    FakeMouse fake;
    fake.held = 1;
    mouse::set_source(&fake);
    EXPECT_EQ(mousehit(), 0);  // not looked for yet
    InitMouseDriver();
    EXPECT_EQ(MousePresent, 1);
    EXPECT_EQ(mousehit(), 1);
    EXPECT_EQ(VKhit(), 1);
}

TEST_F(Mouse, ButtonsBecomeVirtualKeysShiftOverCtrlOverAlt) {
    struct Case {
        int buttons, flags, vk;
    };
    using keyboard::ALT, keyboard::CTRL, keyboard::LEFT_SHIFT, keyboard::RIGHT_SHIFT;
    // The key is 1900 plus the low three button bits, plus 1000 for Alt, 2000 for Ctrl or 3000 for
    // Shift. Only the strongest flag adds: button 2 with Ctrl and Alt gives 1900 + 2000 + 2 =
    // 3902. Both Shift keys count alike.
    const Case cases[] = {
        {1, 0, 1901},
        {2, 0, 1902},
        {3, 0, 1903},
        {4, 0, 1904},
        {7, 0, 1907},
        {1, ALT, 2901},
        {7, ALT, 2907},
        {1, CTRL, 3901},
        {2, CTRL | ALT, 3902},
        {1, LEFT_SHIFT, 4901},
        {1, RIGHT_SHIFT, 4901},
        {4, CTRL | LEFT_SHIFT, 4904},
        {6, ALT | CTRL | RIGHT_SHIFT | LEFT_SHIFT, 4906},
        {0x0F, 0, 1907},  // bits above the three buttons do not count
    };
    FakeMouse fake;
    mouse::set_source(&fake);
    InitMouseDriver();
    for (const Case& c : cases) {
        fake.held = c.buttons;
        keyboard::set_window_shift_flags(c.flags);
        EXPECT_EQ(getVK(), c.vk) << c.buttons << " " << c.flags;
        EXPECT_EQ(getVK(), c.vk) << "held: the same again at once";
    }
}

TEST_F(Mouse, AWaitingKeyWinsAndAHeldButtonIsNotConsumed) {
    FakeMouse fake;
    fake.held = 2;
    mouse::set_source(&fake);
    InitMouseDriver();
    // The second key has character 0 and scan code 72, the form of an extended key. Keys are read
    // in the order they are pushed.
    keyboard::push_window_key('x', 0);
    keyboard::push_window_key(0, 72);
    // Button 2 is already down and would give 1902, so this shows that the key queue is looked at
    // first.
    EXPECT_EQ(getVK(), 'x');
    VKwait();  // reads the waiting Up
    EXPECT_EQ(keyboard::kbhit(), 0);
    VKwait();  // returns for the held button and leaves it
    EXPECT_EQ(getVK(), 1902);
}

TEST_F(Mouse, PixelsAndTextCells) {
    mouse::set_window_mouse(true, 640, 200);
    InitMouseDriver();
    ASSERT_EQ(MousePresent, 1);
    struct Case {
        int px, py, cx, cy;
    };
    // Cells are 8 x 8 pixels and count from 1, so a cell is pixel / 8 + 1: 639 / 8 is 79, column
    // 80, and 199 / 8 is 24, row 25.
    for (Case c : {Case{0, 0, 1, 1}, Case{7, 7, 1, 1}, Case{8, 15, 2, 2}, Case{639, 199, 80, 25}}) {
        mouse::window_mouse_moved(c.px, c.py);
        int x, y;
        GetMouseTextPos(&x, &y);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
        GetMousePos(&x, &y);
        EXPECT_EQ(x, c.px);
        EXPECT_EQ(y, c.py);
    }
    int x, y;
    SetMouseTextPos(1, 1);
    GetMousePos(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The way back gives the top-left pixel of the cell: (80 - 1) * 8 = 632 and (25 - 1) * 8 =
    // 192.
    SetMouseTextPos(80, 25);
    GetMousePos(&x, &y);
    EXPECT_EQ(x, 632);
    EXPECT_EQ(y, 192);
}

TEST_F(Mouse, ClippingKeepsThePointerInside) {
    mouse::set_window_mouse(true, 640, 200);
    InitMouseDriver();
    // Columns 2 to 10 and rows 3 to 5 become pixels 8 to 72 and 16 to 32. The upper limits are the
    // first pixels of the last cell, not its far edge at 79 and 39.
    ClipMouseText(2, 3, 10, 5);
    int x, y;
    mouse::window_mouse_moved(0, 0);
    GetMousePos(&x, &y);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 16);
    mouse::window_mouse_moved(639, 199);
    GetMousePos(&x, &y);
    EXPECT_EQ(x, 72);
    EXPECT_EQ(y, 32);
    UnClipMouseText();
    mouse::window_mouse_moved(639, 199);
    GetMouseTextPos(&x, &y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 25);
}

TEST_F(Mouse, PointerShowsAfterAsManyShowsAsHides) {
    mouse::set_window_mouse(true, 640, 480);
    InitMouseDriver();
    // Visibility works as a count that starts one step below visible. One show reaches it, two
    // hides then go two steps below, and so the next show alone is not enough.
    EXPECT_FALSE(mouse::pointer_visible());
    ShowMousePointer();
    EXPECT_TRUE(mouse::pointer_visible());
    HideMousePointer();
    HideMousePointer();
    ShowMousePointer();
    EXPECT_FALSE(mouse::pointer_visible());
    ShowMousePointer();
    EXPECT_TRUE(mouse::pointer_visible());
}

// A release and a new press that come between two reads: the buttons read
// as held, but the release is counted, where it happened.
TEST_F(Mouse, ReleasesAreCountedBetweenReadsWithTheirPlace) {
    mouse::set_window_mouse(true, 640, 480);
    InitMouseDriver();
    mouse::window_mouse_moved(100, 50);
    // Each call passes the whole set of held buttons as a mask. A release is a bit that was set in
    // the previous call and is clear in this one.
    mouse::window_mouse_buttons(1);
    mouse::window_mouse_buttons(0);
    mouse::window_mouse_moved(20, 30);
    mouse::window_mouse_buttons(1 | 2);
    // Bit 1 goes while bit 0 stays, so this releases button 1 at (20, 30).
    mouse::window_mouse_buttons(1);
    int buttons = 0, x = -1, y = -1;
    mouse::read(&buttons, nullptr, nullptr);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(mouse::read_releases(0, &x, &y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(mouse::read_releases(1, &x, &y), 1);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    // Read once, counted no more; the middle button was never released.
    EXPECT_EQ(mouse::read_releases(0, nullptr, nullptr), 0);
    EXPECT_EQ(mouse::read_releases(2, nullptr, nullptr), 0);
    // A number past the three buttons answers 0 as well.
    EXPECT_EQ(mouse::read_releases(3, nullptr, nullptr), 0);
    // A reset forgets them.
    mouse::window_mouse_buttons(0);
    InitMouseDriver();
    EXPECT_EQ(mouse::read_releases(0, nullptr, nullptr), 0);
}

TEST(Joystick, AxesScaleToAByte) {
    struct Case {
        int sdl, bios;
    };
    // The result is (value + 32768) / 256 after limiting the value to 16 bits: -1 gives 32767 /
    // 256 = 127, and 100000 counts as 32767 and gives 255.
    for (Case c : {Case{-32768, 0}, Case{0, 128}, Case{32767, 255}, Case{-100000, 0},
                   Case{100000, 255}, Case{-1, 127}})
        EXPECT_EQ(joystick::scale_axis(c.sdl), c.bios) << c.sdl;
}

TEST(Joystick, WithoutJoysticksButtonsAreReleased) {
    // A switch bit is set while its button is up, so 0xF0 means that none of the four is down.
    // GetJoysButtons turns this round and reports 0 for up.
    if (joystick::read_switches() != 0xF0) GTEST_SKIP() << "a joystick is attached";
    unsigned char b[4] = {9, 9, 9, 9};
    GetJoysButtons(&b[0], &b[1], &b[2], &b[3]);
    for (unsigned char v : b) EXPECT_EQ(v, 0);
    EXPECT_EQ(joy1hit(), 0);
    EXPECT_EQ(joy2hit(), 0);
    EXPECT_EQ(joyshit(), 0);
    // A missing joystick reads 128 on both axes, the same value that a centred axis scales to.
    int x = -1, y = -1;
    GetJoy1Pos(&x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 128);
}

}  // namespace
