// The mouse driver (int 33h) as DOS programs saw it: reset and detect, show
// and hide the pointer, read the buttons and the position, set the position,
// confine the pointer to ranges.
//
// A driver is present while some source of mouse events exists: the window
// of the graphics layer (set_window_mouse / window_mouse_* below, fed from
// its event pump) or a source that a test gives (set_source). Without one,
// reset reports no driver and the other operations report no buttons.
// Positions are the driver's pixel coordinates, kept inside the ranges set
// with set_horizontal_range / set_vertical_range (the whole screen until
// then); a test source's position is used as it comes.
#pragma once

namespace mouse {

// A stand-in for the mouse hardware (tests): what it reports now.
class Source {
  public:
    virtual ~Source() = default;
    virtual int buttons() = 0;  // bit 0 left, bit 1 right, bit 2 middle
    virtual void position(int& x, int& y) = 0;
};

// Uses source (not owned) in place of the window's mouse; nullptr ends that.
void set_source(Source* source);

// ---- The window's mouse, fed by the graphics layer --------------------------

// open true while the window exists; width and height of the screen in
// pixels (the default ranges). Closing releases the buttons.
void set_window_mouse(bool open, int width = 640, int height = 480);
void window_mouse_moved(int x, int y);
void window_mouse_buttons(int buttons);
// Non-zero while the program wants the pointer shown (show/hide count).
bool pointer_visible();
// The wheel, which int 33h does not know: a program that wants it names the
// characters a step away from the user (up) and towards the user (down)
// stand for; 0 and 0 (the default) leave the wheel unused.
void set_wheel_keys(int up, int down);
// The character for a wheel step (positive up, negative down), or 0.
int wheel_key(int steps);

// ---- int 33h ------------------------------------------------------------------

constexpr int kInstalled = 0xFFFF;

// Function 0: resets the driver (pointer hidden, ranges the whole screen);
// kInstalled when a driver is present, else 0.
int reset();
// Functions 1 and 2. Hidden after reset; each hide needs a show to undo it.
void show_pointer();
void hide_pointer();
// Function 3: buttons and position; 0 and (0, 0) without a driver.
void read(int* buttons, int* x, int* y);
// Function 6: how often `button` (0 left, 1 right, 2 middle) was released
// since the last call, and where it was last released; the count starts
// again from 0. Releases are counted from the window's button events, so a
// release and a new press between two reads are still seen.
int read_releases(int button, int* x, int* y);
// Function 4: moves the pointer (kept within the ranges).
void set_position(int x, int y);
// Functions 7 and 8: the ranges (either order of the bounds).
void set_horizontal_range(int min_x, int max_x);
void set_vertical_range(int min_y, int max_y);

}  // namespace mouse
