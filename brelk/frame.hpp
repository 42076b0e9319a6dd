// The frame every menu of BRELK draws and the calls every menu shares: the
// start and end of graphics around the programs it runs, the box, title and
// footer lines, menu text placed from OUT_X and OUT_Y, the loop of keys, the
// OS shell, messages on the text screen, the list picker in the menus'
// colours and the moves between BRELK's directory and the game's.
#pragma once

#include <string>

#include "brelk/state.hpp"

// Makes BRELK's drive and directory current, starts graphics, clears the
// screen; ends the program with exit code 40 when graphics cannot start.
// After a failure since gr_shutdown (note_failed_command, refuse) it first
// shows "Press a key to return to BRELK" on the text screen and takes a key.
void gr_startup();
// Ends graphics and returns to the text screen, cleared.
void gr_shutdown();
// A command run since gr_shutdown failed: one of its programs ended with a
// non-zero status, or was not found, not started or refused; `said` is the
// line that went to standard error for it, if any, repeated over the prompt
// on standard output when the two streams go to different places. Nothing
// while graphics are on (commands whose output goes to a file).
void note_failed_command(const std::string& said = "");
// A refusal of BRELK's own: the message (its line end included) on the text
// screen and a key wait before graphics come back; from graphics it leaves
// them for that. Outside both (before the menus) only the message.
void refuse(const char* message);
// Runs COMSPEC for the user between gr_shutdown and gr_startup; the shell's
// exit status is not looked at.
void shell_to_DOS();
void draw_menu_box();
void draw_menu_copyright();
// " [Z].  OS Shell" and "[Esc]  Return to Main MENU" in the current colour.
void draw_menu_footer();
// OUT_X and OUT_Y for the menu box on the current screen.
void place_menu_text();
// Text at OUT_X, OUT_Y + dy, in the current colour: the one way menus place text.
void text_at(int dy, const char* text);
// The upper-case letter of a character key, 0 for any other key.
int menu_letter(int key);
// A menu's loop: draw, then act on the last key (0 at first) and draw again
// for every key, until Esc; Z runs the OS shell in every menu. run_menu
// clears the screen first.
void menu_loop(void (*draw)(), void (*act)(int key));
void run_menu(void (*draw)(), void (*act)(int key));
// Leaves graphics for a message on the text screen, waits for a key (which
// is discarded) and starts graphics again.
void report_and_wait(const char* message);

// A line of a start-up failure (printf-style), printed on standard output
// and kept for end_start_up.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends a failed start with code. With BRELK_STARTUP_WINDOW=1 (the desktop
// entry, where no terminal shows standard output) what `say` printed also
// shows in a window until a key or the window's close.
[[noreturn]] void end_start_up(int code);

// Makes BRELK's own drive and directory current. A host-path directory has
// no drive, and then only the cd is run.
void back_to_golden_path();
// Makes the game's drive and directory current (df_inst_dir). An
// installation directory given as a host path (no drive letter) gets no
// drive change and "cd" with the whole path.
void enter_install_dir();

// ---- Bounded copies ----------------------------------------------------------------

// Copies src into dst (size bytes, terminator included), cut to size - 1
// characters: the fixed capacities of the settings and menu buffers.
void copy_text(char* dst, int size, const char* src);

// The picker in BRELK's box and colours over a listing written just before
// (brqdata\gobs.brq, temp\*.$$$): the chosen line goes to tmpstr. -1 when
// the user cancelled or the listing holds no line.
int pick_from_list(const char* title, const char* list_file);

// A name picked from a listing (a directory's, an archive's, the levels'):
// true when it may be joined into a path and a command line as one file of
// one directory (dos::is_safe_name). Otherwise it is refused (refuse, one
// line naming it) and nothing is to be run for it.
bool picked_name_ok(const char* name);
