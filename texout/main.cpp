// The TEXOUT program: its command line handed to texout_main.
#include "texout/texout.hpp"

int main(int argc, char** argv) {
    return texout::texout_main(argc, argv);
}
