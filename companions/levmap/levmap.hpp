// levmap FILE.LEV: a map of a level on the graphics screen, one layer at a
// time, seen from above with Z growing upwards. Walls of the layer's
// sectors are drawn in white when solid and in light red when adjoined to
// another sector; the selected sector is filled in blue; the objects of the
// .O file of the same name (when there is one) that stand in a sector of the
// layer (the one whose floor lies nearest the object's altitude, where
// floors overlap) are crosses coloured by class (3D light green, SPRITE yellow, FRAME
// light cyan, SOUND light magenta, others light grey).
//
// The top line names the level, the layer and how many sectors it has; the
// two bottom lines give the selected sector's index, name, ambient light,
// floor and ceiling altitude and texture names.
//
// Keys: arrows pan by an eighth of the map, + and - zoom by 5/4 about the
// centre, a press of the left button selects the sector under the pointer
// (if there is one) and moving with the button held drags the map,
// PgUp and PgDn go to the next higher or lower layer that has sectors, Tab
// selects the layer's next sector, Home fits the layer to the map, Esc ends.
// The map starts on the lowest layer, its first sector selected, fitted:
// the layer's vertices fill the map area (the screen less 16 rows at the
// top and 24 at the bottom) less a margin of 16 pixels, centred.
//
// Settings, messages and exit codes as TEXLOOK's ([TEXLOOK-BGI] then
// [DEFAULT-BGI]; no palette: the standard colours), with LEVMAP for the
// program's name: 0 shown, 10 BRELK.INI missing, 20 usage, 30 the level
// missing, 70 settings or graphics. Damaged lines are left out and counted
// on the top line.
#pragma once

namespace levmap {

int levmap_main(int argc, const char* const* argv);

}  // namespace levmap
