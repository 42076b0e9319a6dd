// BRELK's program-wide state: the fixed capacities of its texts, the settings
// and archive locations filled at start-up, the menu working values, the
// current level and the viewer directories, each group under the file that
// defines it. Declarations only: every unit of BRELK may include this.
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

// ---- Settings (BRELK.INI, read once by handle_ini): brqinit.cpp -------------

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

// ---- Locations (handle_locations and main): brqinit.cpp ----------------------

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

// ---- Menu working values: frame.cpp ---------------------------------------------

extern int OUT_X, OUT_Y;  // origin of all menu text
extern int ccc;           // last virtual key of a menu loop
extern char tmpstr[TMPSTR_SIZE];
extern int errorcode;  // graphics result of the last gr_startup
extern int gdriver, gmode;

// ---- The current level (gob_menu and lvl_menu): brqgob.cpp --------------------

extern char level_name[LEVEL_NAME_SIZE];
extern char fname_lev[FNAME_SIZE];
extern char fname_pal[FNAME_SIZE];
extern char fname_inf[FNAME_SIZE];
extern char fname_gol[FNAME_SIZE];
extern char fname_o[FNAME_SIZE];
extern int level_selected;

// ---- Viewer directories (the viewer menus): brqview.cpp -----------------------

extern char bm_data_dir[DATA_DIR_SIZE];
extern char fme_data_dir[DATA_DIR_SIZE];
extern char wax_data_dir[DATA_DIR_SIZE];
extern char vo_data_dir[DATA_DIR_SIZE];
extern char pa_data_dir[DATA_DIR_SIZE];
extern char pa_file[PA_FILE_SIZE];
