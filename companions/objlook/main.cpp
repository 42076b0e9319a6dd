// The objlook program: its command line handed to objlook_main.
#include "companions/objlook/objlook.hpp"

int main(int argc, char** argv) {
    return objlook::objlook_main(argc, argv);
}
