// The sprlook program: its command line handed to sprlook_main.
#include "companions/sprlook/sprlook.hpp"

int main(int argc, char** argv) {
    return sprlook::sprlook_main(argc, argv);
}
