// The toolkit's mouse and joystick functions over the platform's int 33h
// and int 15h services.
#include "toolkit/mouse.hpp"

#include "platform/joystick/joystick.hpp"
#include "platform/mouse/mouse.hpp"

// InitMouseDriver leaves 0 or 1 here, and the mouse functions test for exactly 1 before they call
// the driver.
int MousePresent = 0;

namespace {

// A text cell covers 8 x 8 mouse pixels.
int pixel_to_cell(int v) {
    // Cells count from 1: pixels 0 to 7 give cell 1 and pixel 639 gives cell 80. A negative v
    // would wrap to a huge cell number.
    return static_cast<int>(static_cast<unsigned>(v) / 8u) + 1;
}
int cell_to_pixel(int v) {
    // Gives the first pixel of the cell, so pixel 639 goes to cell 80 and comes back as 632.
    return (v - 1) * 8;
}

// A BIOS switch bit (0 while pressed) as 1 while pressed.
unsigned char pressed(int switches, int bit) {
    // With switches 0xE0, bit 4 is clear and gives 1, while bit 5 is set and gives 0.
    return static_cast<unsigned char>(((switches >> bit) & 1) ^ 1);
}

}  // namespace

void InitMouseDriver() {
    MousePresent = mouse::reset() == mouse::kInstalled ? 1 : 0;
}

void ShowMousePointer() {
    if (MousePresent == 1) mouse::show_pointer();
}

void HideMousePointer() {
    if (MousePresent == 1) mouse::hide_pointer();
}

void GetMouseButtons(int* buttons) {
    if (MousePresent == 1)
        mouse::read(buttons, nullptr, nullptr);
    else
        *buttons = 0;
}

void GetMousePos(int* x, int* y) {
    if (MousePresent == 1) {
        mouse::read(nullptr, x, y);
    } else {
        *x = -1;
        *y = -1;
    }
}

void GetMouseTextPos(int* x, int* y) {
    // The conversion stays inside this branch, so the -1 that reports a missing driver never
    // passes through pixel_to_cell.
    if (MousePresent == 1) {
        mouse::read(nullptr, x, y);
        *x = pixel_to_cell(*x);
        *y = pixel_to_cell(*y);
    } else {
        *x = -1;
        *y = -1;
    }
}

void SetMousePos(int x, int y) {
    if (MousePresent == 1) mouse::set_position(x, y);
}

void SetMouseTextPos(int x, int y) {
    if (MousePresent == 1) SetMousePos(cell_to_pixel(x), cell_to_pixel(y));
}

void ClipMouse(int left, int top, int right, int bottom) {
    if (MousePresent != 1) return;
    mouse::set_horizontal_range(left, right);
    mouse::set_vertical_range(top, bottom);
}

void ClipMouseText(int left, int top, int right, int bottom) {
    if (MousePresent == 1)
        ClipMouse(cell_to_pixel(left), cell_to_pixel(top), cell_to_pixel(right),
                  cell_to_pixel(bottom));
}

void UnClipMouseText() {
    // The limits become pixels 0 to 632 and 0 to 192, the starts of the last cells, which still
    // read back as column 80 and row 25.
    if (MousePresent == 1) ClipMouseText(1, 1, 80, 25);
}

int mousehit() {
    int buttons = 0;
    // Without a driver this stores 0, so the key loops that poll mousehit go on waiting for the
    // keyboard alone.
    GetMouseButtons(&buttons);
    return buttons;
}

void GetJoy1Buttons(unsigned char* j1b1, unsigned char* j1b2) {
    // Bits 4 and 5 belong to the first joystick, bits 6 and 7 to the second.
    int s = joystick::read_switches();
    *j1b1 = pressed(s, 4);
    *j1b2 = pressed(s, 5);
}

void GetJoy2Buttons(unsigned char* j2b1, unsigned char* j2b2) {
    int s = joystick::read_switches();
    *j2b1 = pressed(s, 6);
    *j2b2 = pressed(s, 7);
}

void GetJoysButtons(unsigned char* j1b1, unsigned char* j1b2, unsigned char* j2b1,
                    unsigned char* j2b2) {
    // One read serves both joysticks, so the four results describe the same moment.
    int s = joystick::read_switches();
    *j1b1 = pressed(s, 4);
    *j1b2 = pressed(s, 5);
    *j2b1 = pressed(s, 6);
    *j2b2 = pressed(s, 7);
}

void GetJoy1Pos(int* j1x, int* j1y) {
    joystick::read_positions(j1x, j1y, nullptr, nullptr);
}

void GetJoy2Pos(int* j2x, int* j2y) {
    joystick::read_positions(nullptr, nullptr, j2x, j2y);
}

void GetJoysPos(int* j1x, int* j1y, int* j2x, int* j2y) {
    joystick::read_positions(j1x, j1y, j2x, j2y);
}

int joy1hit() {
    unsigned char b1, b2;
    GetJoy1Buttons(&b1, &b2);
    // Each value is already 0 or 1 from `pressed`, so the OR is nonzero when either button is
    // down.
    return (b1 | b2) ? 1 : 0;
}

int joy2hit() {
    unsigned char b1, b2;
    GetJoy2Buttons(&b1, &b2);
    return (b1 | b2) ? 1 : 0;
}

int joyshit() {
    unsigned char a1, a2, b1, b2;
    GetJoysButtons(&a1, &a2, &b1, &b2);
    return (a1 | a2 | b1 | b2) ? 1 : 0;
}
