// The palette display: the current level's palette (fname_pal) as a 16 x 16
// grid of swatches with the file's name cycling through all 256 colours,
// until a key is pressed.
#pragma once

// The first 768 bytes of the palette file: 256 red, green, blue triples of
// 6-bit components, handed to the DAC unchanged. Bytes a short file does
// not supply keep what the previous display left.
extern unsigned char DACbuffer[768];

// Loads the palette into the DAC, shows it, and closes and reopens the
// graphics screen, which brings back the menu's colours.
void set_mode_pal();
// Draws the grid and the cycling name; returns after a key.
void show_palette();
// One step of the cycling name: fname_pal at (20, getmaxy() - 10) in colour.
void show_palette_name(int colour);
