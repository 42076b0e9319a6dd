// The frmlook program: its command line handed to frmlook_main.
#include "companions/frmlook/frmlook.hpp"

int main(int argc, char** argv) {
    return frmlook::frmlook_main(argc, argv);
}
