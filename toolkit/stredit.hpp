// One-line string editor on the graphics screen (8 x 8 font cells).
#pragma once

// Returns 13 (Enter) or 27 (Esc); editstr holds the edited text either way.
int stredit(int x, int y, char* editstr, int maxlen, int maxdisplay, int col_fore, int col_back,
            int col_curs);
// maxdisplay here is the index of the field's last cell.
void SE_show_string(int x, int y, const char* editstr, int pos, int maxdisplay, int col_fore);
void SE_show_cursor(int x, int y, int pos, int maxdisplay, int col_curs);
void SE_erase_all(int x, int y, int maxlen, int col_back);
