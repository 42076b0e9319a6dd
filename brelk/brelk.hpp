// BRELK's program-wide state and the routines its menus share: the settings
// and archive locations filled at start-up, the menu working values, the
// current level, the viewer directories, the graphics frame of every menu and
// the extraction of GOB entries.
//
// Every text has the fixed capacity given here, terminator included; writers
// copy and format with bounds, so a value too long for its buffer is cut.
#pragma once

// ---- Capacities --------------------------------------------------------------

constexpr int INST_DIR_SIZE = 81;        // df_inst_dir
constexpr int INST_DIR_READ_SIZE = 80;   // the size handle_ini reads df_inst_dir with
constexpr int TEMPLATE_SIZE = 101;       // call_editor, call_pager, call_vocplayer, call_voc2wav
constexpr int TEMPLATE_READ_SIZE = 100;  // the size handle_ini reads the templates with
constexpr int BGI_DRIVER_SIZE = 10;
constexpr int GOB_PATH_SIZE = 101;  // dark_gob, textures_gob, sprites_gob, sounds_gob
constexpr int GOLDEN_PATH_SIZE = 127;
constexpr int GOLDEN_DRIVE_SIZE = 5;
constexpr int FNS_DRIVE_SIZE = 3;
constexpr int FNS_DIR_SIZE = 66;
constexpr int FNS_FNAME_SIZE = 9;
constexpr int FNS_EXT_SIZE = 5;
constexpr int TMPSTR_SIZE = 80;
constexpr int LEVEL_NAME_SIZE = 9;  // at most 8 characters
constexpr int FNAME_SIZE = 80;      // fname_lev, fname_pal, ...
constexpr int DATA_DIR_SIZE = 81;   // bm_data_dir, ...
constexpr int PA_FILE_SIZE = 20;
constexpr int COMMAND_SIZE = 127;  // every command line and the menus' local buffers

// ---- Settings (BRELK.INI, read once by handle_ini) ---------------------------

extern char df_inst_dir[INST_DIR_SIZE];
extern char call_editor[TEMPLATE_SIZE];
extern char call_pager[TEMPLATE_SIZE];
extern char call_vocplayer[TEMPLATE_SIZE];
extern char call_voc2wav[TEMPLATE_SIZE];
extern int EDIT_ALLOWED;
extern int EDIT_LEV_ALLOWED;
extern int TEST_AS_GOB;
extern int MENU_FORE, MENU_BACK, MENU_BORDER, MENU_DIR;
extern int PICK_FORE, PICK_BACK, PICK_BORDER, PICK_HILITE;
extern int EDIT_FORE, EDIT_BACK, EDIT_CURSOR;
extern char BGIdriver[BGI_DRIVER_SIZE];
extern int BGImode;

// ---- Locations (handle_locations and main) -----------------------------------

extern char dark_gob[GOB_PATH_SIZE];
extern char textures_gob[GOB_PATH_SIZE];
extern char sprites_gob[GOB_PATH_SIZE];
extern char sounds_gob[GOB_PATH_SIZE];
// BRELK's own directory without a trailing separator, and its drive ("C:"),
// empty when the directory is a host path that lies on no DOS drive.
extern char golden_path[GOLDEN_PATH_SIZE];
extern char golden_path_drive[GOLDEN_DRIVE_SIZE];
// The parts of a split path; the full GOB menu reuses them.
extern char fns_drive[FNS_DRIVE_SIZE];
extern char fns_dir[FNS_DIR_SIZE];
extern char fns_fname[FNS_FNAME_SIZE];
extern char fns_ext[FNS_EXT_SIZE];
extern char fns_ext2[FNS_EXT_SIZE];

// ---- Menu working values ------------------------------------------------------

extern int OUT_X, OUT_Y;  // origin of all menu text
extern int ccc;           // last virtual key of a menu loop
extern char tmpstr[TMPSTR_SIZE];
extern int errorcode;  // graphics result of the last gr_startup
extern int gdriver, gmode;

// ---- The current level (gob_menu and lvl_menu) --------------------------------

extern char level_name[LEVEL_NAME_SIZE];
extern char fname_lev[FNAME_SIZE];
extern char fname_pal[FNAME_SIZE];
extern char fname_inf[FNAME_SIZE];
extern char fname_gol[FNAME_SIZE];
extern char fname_o[FNAME_SIZE];
extern int level_selected;

// ---- Viewer directories (defined with the viewer menus) -----------------------

extern char bm_data_dir[DATA_DIR_SIZE];
extern char fme_data_dir[DATA_DIR_SIZE];
extern char wax_data_dir[DATA_DIR_SIZE];
extern char vo_data_dir[DATA_DIR_SIZE];
extern char pa_data_dir[DATA_DIR_SIZE];
extern char pa_file[PA_FILE_SIZE];

// ---- Graphics frame and main menu ---------------------------------------------

// Makes BRELK's drive and directory current, starts graphics, clears the
// screen; ends the program with exit code 40 when graphics cannot start.
void gr_startup();
// Ends graphics and returns to the text screen.
void gr_shutdown();
// Runs COMSPEC for the user between gr_shutdown and gr_startup.
void shell_to_DOS();
void draw_menu_box();
void draw_menu_copyright();
// " [Z].  OS Shell" and "[Esc]  Return to Main MENU" in the current colour.
void draw_menu_footer();
void write_top_menu();
void top_menu();
// Text at OUT_X, OUT_Y + dy, in the current colour.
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

// ---- Extraction ---------------------------------------------------------------

// Copies entry `name` of archive `gob` ("DARK", "TEXTURES", "SPRITES",
// "SOUNDS") into gob\name. 0 when copied, -1 (after a message and a key wait
// on the text screen) when it was not.
int extract_a_file(const char* gob, const char* name);
// Extracts name.LEV, .O, .INF, .GOL, .PAL and .CMP from "DARK". Always 0.
int extract_a_level(const char* name);

// ---- Bounded copies ----------------------------------------------------------------

// Copies src into dst (size bytes, terminator included), cut to size - 1
// characters: the fixed capacities of the settings and menu buffers.
void copy_text(char* dst, int size, const char* src);

// ---- Names from listings -------------------------------------------------------

// The picker in BRELK's box and colours over a listing written just before
// (brqdata\gobs.brq, temp\*.$$$): the chosen line goes to tmpstr. -1 when
// the user cancelled or the listing holds no line.
int pick_from_list(const char* title, const char* list_file);

// A name picked from a listing (a directory's, an archive's, the levels'):
// true when it may be joined into a path and a command line as one file of
// one directory (dos::is_safe_name). Otherwise one line naming it goes to
// standard error (graphics are on) and nothing is to be run for it.
bool picked_name_ok(const char* name);

// ---- Choosing a level -----------------------------------------------------------

// The level chooser of the GOB extract and levels menus: lists the levels of
// dark\jedi.lvl, lets the user pick one and makes it the current level
// (level_name, fname_*, level_selected). always_extract non-zero extracts
// the level's six files in every case; zero only when its .LEV file is
// missing. A cancelled pick or a refused name keeps the current level. The
// list is deleted and the screen cleared at the end.
void choose_level(int always_extract);

// The archive path that belongs to an archive name, or nullptr for a name
// that is none of the four.
const char* gob_path_of(const char* gob);
