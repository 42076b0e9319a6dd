#include "brelk/brqtext.hpp"

void text_menu() {}
void write_text_menu() {}
