// pos_probe save|rest SLOT: saves or restores the position of a fresh file
// in SLOT and prints "ok" when the routine returns.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    int f = dos::open(argv[3], dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    if (f < 0) return 2;
    int slot = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "save") == 0)
        dark::save_pos(f, slot);
    else
        dark::rest_pos(f, slot);
    std::printf("ok\n");
    dos::close(f);
    return 0;
}
