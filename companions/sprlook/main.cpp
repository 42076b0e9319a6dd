#include "companions/sprlook/sprlook.hpp"

int main(int argc, char** argv) {
    return sprlook::sprlook_main(argc, argv);
}
