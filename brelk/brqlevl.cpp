#include "brelk/brqlevl.hpp"

void lvl_menu() {}
void write_lvl_menu() {}
