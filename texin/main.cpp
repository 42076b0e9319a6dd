// The TEXIN program: its command line handed to texin_main.
#include "texin/texin.hpp"

int main(int argc, char** argv) {
    return texin::texin_main(argc, argv);
}
