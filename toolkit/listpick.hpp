// List picker: the user chooses one line of a text file, on the graphics screen.
#pragma once

#include <cstddef>

// The chosen item's index (Enter) with its text in returned, or -1 (Esc, no
// item) with returned empty. returned is a buffer of returned_size bytes; an
// item, at most (w - 8) / 8 characters, is cut to fit it. When the memory for
// the items cannot be had, the program ends with exit code 1.
int listpick(int w, int h, const char* title, const char* filename, char* returned,
             std::size_t returned_size, int color_fore, int color_back, int color_border,
             int color_hilite);
