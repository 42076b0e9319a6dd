#include "brelk/brqpal.hpp"

unsigned char DACbuffer[768];

void set_mode_pal() {}
void show_palette() {}
