// BRELK's main menu: the entries that lead to the sub-menus, the OS shell
// and the launch of the game.
#pragma once

// Starts graphics, runs the main menu until Esc and ends graphics.
void top_menu();
void write_top_menu();
