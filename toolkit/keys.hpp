// Virtual keys: the one input vocabulary of the suite. 1 to 255 are character
// codes; navigation keys 1701-1710, F1-F12 1801-1812, mouse buttons
// 1901-1907; Alt adds 1000, Ctrl 2000, Shift 3000; 0 is a key without a code.
#pragma once

namespace vk {
constexpr int Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
constexpr int CtrlR = 18, CtrlY = 25;
constexpr int Home = 1701, Up = 1702, PgUp = 1703, Left = 1704, Right = 1705, End = 1706,
              Down = 1707, PgDn = 1708, Ins = 1709, Del = 1710;
constexpr int F1 = 1801;     // F1 to F12: 1801 to 1812
constexpr int Mouse = 1900;  // + button bits 1 to 7
}  // namespace vk

// Non-zero: getVK clicks the speaker for every key it reads. Initially 0.
extern int BeepingKeys;

// Waits for a key or a mouse button and returns its virtual key.
int getVK();
// 1 if a key is waiting or a mouse button is down, else 0; reads nothing.
int VKhit();
// Waits until VKhit is 1; a waiting key is read and discarded.
void VKwait();
// The texture tools' last words: "Press Any Key To Continue." on standard
// output, then a key read with getVK. Returns `code`, the tool's exit code.
int press_any_key(int code);

// Speaker on at frequency Hz for duration_ms, then off.
void Beep(int frequency, int duration_ms);
// A 1 ms click at 2000 Hz.
void Bip();

void HideCursor();
void NormalCursor();
void BlockCursor();

// The extended-code table: the virtual key of a PC BIOS extended code, or 0.
int translate_extended(int code);
