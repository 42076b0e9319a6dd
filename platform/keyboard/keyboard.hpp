// The keyboard as DOS programs saw it: kbhit, getch (a character code, or 0
// and then the PC BIOS extended code) and the BIOS shift flags.
//
// Key sources, in order: the key script (BRELK_KEYS / BRELK_KEYS_FILE, see
// scriptqueue.hpp and keyscript.hpp), else the window while graphics are on
// (fed by the graphics layer through set_window_source and push_window_key),
// else the terminal (raw mode, escape sequences decoded, see termdecode.hpp).
//
// When a script is in use and its queue is empty, a key wait runs the wait
// hook (so the last screen is still captured), says so on standard error and
// ends the program with exit code 99 through platform::clean_exit.
//
// End of terminal input (standard input closed, a file or pipe at its end,
// a hung-up terminal) never blocks: kbhit gives 1 and getch gives Esc (27)
// every time, so every key wait returns at once and menus leave on Esc.
//
// Shift flags: with a key script, those of the script key read last
// ({Shift+Space} holds Shift until the next key is read); else the
// window's while it is open; otherwise 0 (a terminal does not report held
// modifiers).
#pragma once

namespace keyboard {

// Shift flag bits, as int 16h function 2 gives them.
enum ShiftFlags : int { RIGHT_SHIFT = 1, LEFT_SHIFT = 2, CTRL = 4, ALT = 8 };

// 1 if a key is waiting, else 0.
int kbhit();
// Reads one key without echo: its character code, or 0 followed on the next
// call by its extended code. Waits for a key when none is waiting.
int getch();
// The shift flags at this moment.
int shift_flags();

// For loops that wait for a key while watching something else (the mouse):
// waits at most max_ms for a key to arrive, without reading it. Runs the
// wait hook when this begins a wait for a new key; with an empty key script
// it ends the program (exit 99) instead, as getch does.
void wait_for_key(int max_ms);

// ---- The window's keys, given by the graphics layer ----------------------

// Handles the window's pending events (which push keys, redraw, or end the
// program when the window is closed), waiting at most wait_ms for one.
using WindowPump = void (*)(int wait_ms);
// Set while a window is open; nullptr when it closes.
void set_window_source(WindowPump pump);
// A key from the window: ch the character code (0 for an extended key), ext
// the extended code (the BIOS scan code) used when ch is 0.
void push_window_key(int ch, int ext);
// The window's modifier state, as ShiftFlags.
void set_window_shift_flags(int flags);

// ---- The wait hook --------------------------------------------------------

// Called once each time a program begins waiting for a new key (getch for a
// key that is not the second byte of an extended key, and before exit 99).
// The graphics layer uses it to present the screen and take screenshots.
using WaitHook = void (*)();
void set_wait_hook(WaitHook hook);

}  // namespace keyboard
