// The GOB menus: single entries ([G] of the main menu) and whole archives
// ([F]), and the level chooser they share with the levels menu.
#pragma once

void gob_menu();
void write_gob_menu();
void full_gob_menu();
void write_full_gob_menu();

// Cuts a picked line at the first blank among its first 9 characters.
void cut_picked_line(char* line);
// 1 when name is a plain DOS base name: 1 to 8 characters, no path
// separator, wildcard, dot, blank or control character.
int is_level_name(const char* name);

// The level chooser of the GOB extract and levels menus: lists the levels of
// dark\jedi.lvl, lets the user pick one and makes it the current level
// (level_name, fname_*, level_selected). always_extract non-zero extracts
// the level's six files in every case; zero only when its .LEV file is
// missing. A cancelled pick or a refused name keeps the current level. The
// list is deleted and the screen cleared at the end.
void choose_level(int always_extract);
