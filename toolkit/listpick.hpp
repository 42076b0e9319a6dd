// List picker: the user chooses one line of a text file, on the graphics screen.
#pragma once

// The chosen item's index (Enter) with its text in returned, or -1 (Esc, no
// item) with returned empty. returned holds at least (w - 8) / 8 + 1 bytes.
int listpick(int w, int h, const char* title, const char* filename, char* returned,
             int color_fore, int color_back, int color_border, int color_hilite);
