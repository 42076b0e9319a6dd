// Copying entries of the game's GOB archives into BRELK's working
// directories (dark, textures, sprites, sounds).
#pragma once

// Copies entry `name` of archive `gob` ("DARK", "TEXTURES", "SPRITES",
// "SOUNDS") into gob\name. 0 when copied, -1 (after a message and a key wait
// on the text screen) when it was not.
int extract_a_file(const char* gob, const char* name);
// Extracts name.LEV, .O, .INF, .GOL, .PAL and .CMP from "DARK". Always 0.
int extract_a_level(const char* name);

// The archive path that belongs to an archive name, or nullptr for a name
// that is none of the four.
const char* gob_path_of(const char* gob);
