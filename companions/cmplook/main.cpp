// The cmplook program: its command line handed to cmplook_main.
#include "companions/cmplook/cmplook.hpp"

int main(int argc, char** argv) {
    return cmplook::cmplook_main(argc, argv);
}
