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
