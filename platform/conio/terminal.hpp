// The terminal that the suite's programs were started from: the text screen
// and, when no script or window gives keys, the keyboard.
//
// Input goes into raw mode (no echo, no line editing, Enter as CR, Ctrl+Z and
// Ctrl+S/Q as keys; Ctrl+C still interrupts) the first time a key is read
// from it. Whatever was changed (input mode, colours, cursor visibility and
// shape) is put back at every exit through platform::at_clean_exit, also on
// SIGINT and SIGTERM. Nothing is changed when the streams are not terminals.
#pragma once

#include <cstddef>

namespace terminal {

// True when standard input / standard output is a terminal.
bool input_is_tty();
bool output_is_tty();

// Puts standard input into raw mode (once; nothing when it is no terminal).
void enter_raw_input();

// Writes bytes to standard output after flushing the C stream, so that they
// keep their order with printf output.
void write_out(const char* data, std::size_t size);
// Notes that colours or the cursor were changed on the terminal, so that the
// exit resets them.
void note_screen_changed();

// Undoes every change now (safe in a signal handler). Registered as cleanup.
void restore();

// Around another program run on the same terminal (the command interpreter's
// children): suspend gives the terminal back as it was found (input mode,
// colours, cursor); resume takes raw input back if it was raw before. After
// a resume the text console no longer trusts what it thinks the terminal
// shows, and positions and colours are sent again.
void suspend();
void resume();
// Counts the resumes, so that the console can notice one.
unsigned generation();

}  // namespace terminal
