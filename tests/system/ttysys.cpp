// ttysys COMMAND: puts the terminal into raw input as a program reading keys
// does, says "raw", runs COMMAND through the interpreter, says "back", then
// waits for one key and ends.
#include <cstdio>

#include "platform/conio/terminal.hpp"
#include "platform/dos/system.hpp"
#include "platform/keyboard/keyboard.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    terminal::enter_raw_input();
    std::printf("raw\n");
    std::fflush(stdout);
    int result = dos::system(argv[1]);
    std::printf("back %d\n", result);
    std::fflush(stdout);
    keyboard::getch();
    return 0;
}
