// Lines, frames and a message box on the text screen (code page 437 box
// characters). Coordinates are 1-based (column, row) on the 80 x 25 screen.
#pragma once

// hv 0: horizontal to the right; else vertical downwards.
void DrawLine(int left, int top, int len, int ltype, int hv);
void DrawBorder(int left, int top, int right, int bottom, int ltype);
// Shows a centred framed message, waits for a key, restores the screen. 0.
int MessageBox(const char* Title, const char* Message, int Type, int Text, int Border);
