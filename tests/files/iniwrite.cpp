// A settings write as a program: iniwrite FILE SECTION KEY VALUE. Exit 0 when
// the file was replaced, 1 when it was not.
#include "toolkit/ini.hpp"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    return WriteIniString(argv[2], argv[3], argv[4], argv[1]) == 0 ? 0 : 1;
}
