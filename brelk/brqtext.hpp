// The Special Text Files menu: dark\jedi.lvl and dark\text.msg in the editor,
// or in the pager when EDIT_ALLOWED is zero.
#pragma once

void text_menu();
void write_text_menu();
