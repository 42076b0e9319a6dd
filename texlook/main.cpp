// The TEXLOOK program: its command line handed to texlook_main.
#include "texlook/texlook.hpp"

int main(int argc, char** argv) {
    return texlook::texlook_main(argc, argv);
}
