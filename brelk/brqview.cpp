#include "brelk/brqview.hpp"

#include "brelk/brelk.hpp"

char bm_data_dir[DATA_DIR_SIZE] = "textures";
char fme_data_dir[DATA_DIR_SIZE] = "sprites";
char wax_data_dir[DATA_DIR_SIZE] = "sprites";
char vo_data_dir[DATA_DIR_SIZE] = "sounds";
char pa_data_dir[DATA_DIR_SIZE] = "dark";
char pa_file[PA_FILE_SIZE] = "brelk.pal";

void view_menu() {}
void write_view_menu() {}
void bm_menu() {}
void write_bm_menu() {}
void fme_menu() {}
void write_fme_menu() {}
void wax_menu() {}
void write_wax_menu() {}
void voc_menu() {}
void write_voc_menu() {}
void choose_palette() {}
void prepare_viewer(const char*) {}
void edit_ini() {}
