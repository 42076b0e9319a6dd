// The BIOS joystick service (int 15h, function 84h) over SDL joysticks: the
// first two joysticks SDL finds are joysticks A and B.
//
// Switches (subfunction 0) come as the BIOS gives them: bits 4 and 5 buttons
// 1 and 2 of A, bits 6 and 7 those of B, each 0 while pressed and 1
// otherwise; a missing joystick has its buttons released. Positions
// (subfunction 1) are scaled from SDL's axis range to 0..255 with 128 at the
// centre; a missing joystick reads 128, 128. SDL's joystick part is started
// on first use.
#pragma once

namespace joystick {

// Subfunction 0: the switch byte (bits 4 to 7; the low bits are 0).
int read_switches();
// Subfunction 1: x and y of joysticks A and B (a null pointer skips one).
void read_positions(int* ax, int* ay, int* bx, int* by);

// Scales an SDL axis value (-32768..32767) to 0..255.
int scale_axis(int value);

}  // namespace joystick
