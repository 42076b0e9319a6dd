// The Levels menu: choosing the current level, opening its files in the
// editor, the pager or the map editor, its palette, and test runs of it in
// the game (packed into testlevl.gob or copied straight into the game's
// installation directory, by TEST_AS_GOB).
#pragma once

// Runs the Levels menu until Esc.
void lvl_menu();
// Draws the Levels menu; the entries that need a level are drawn in the box
// colour (invisible) until one is chosen.
void write_lvl_menu();
