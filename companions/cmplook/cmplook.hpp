// cmplook NAME.CMP [PALETTE.PAL]: a colour map's 32 light levels as 32 rows
// of the 256 colours each takes at that level (row 0, the darkest, at the
// top), each colour a swatch of 2 x 12 pixels on a 640 x 480 screen. A
// cursor (ticks of colour 255 above its column and left of its row) stands
// on one swatch: the arrows move it,
// Home and End go to the row's ends, PgUp and PgDn to the first and last
// row, and the line at the top names the file, the level and colour under
// the cursor and the index it takes. Esc ends.
//
// Settings, messages and exit codes as frmlook's, with CMPLOOK for the
// program's name; 50 a file that is no colour map (not 8320 bytes long).
#pragma once

namespace cmplook {

int cmplook_main(int argc, const char* const* argv);

}  // namespace cmplook
