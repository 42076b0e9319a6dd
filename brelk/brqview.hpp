// The Viewers menu and its four sub-menus (.BM, .FME, .WAX, .VOC): each keeps
// a current directory, lists it, and hands the picked file to a viewer,
// converter or player. The directories and the palette (pa_data_dir,
// pa_file) are the program-wide variables declared in brelk.hpp and defined
// with these menus; they live in memory only.
#pragma once

void view_menu();
void write_view_menu();
void bm_menu();
void write_bm_menu();
void fme_menu();
void write_fme_menu();
void wax_menu();
void write_wax_menu();
void voc_menu();
void write_voc_menu();

// Lets the user change pa_data_dir (stredit) and pick pa_file from it.
void choose_palette();
// Draws the frame of the directory entry screen for the kind `which`
// ("BM", "FME", "WAX" or "VOC").
void prepare_viewer(const char* which);
// Opens BRELK.INI in the configured editor.
void edit_ini();
