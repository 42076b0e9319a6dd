#include "companions/frmlook/frmlook.hpp"

int main(int argc, char** argv) {
    return frmlook::frmlook_main(argc, argv);
}
