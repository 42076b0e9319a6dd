// Test helper: reads virtual keys with getVK as a program of the suite does
// and prints each on its own line.
//   keyprobe [-n COUNT] [-r]
// -n: stop (exit 0) after COUNT keys; -r: take the terminal first and print
// "ready", so that a test knows when raw mode is on.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard/keyboard.hpp"
#include "toolkit/keys.hpp"

int main(int argc, char** argv) {
    long count = -1;
    bool ready = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            count = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "-r") == 0)
            ready = true;
    }
    if (ready) {
        keyboard::kbhit();
        std::printf("ready\n");
        std::fflush(stdout);
    }
    for (long n = 0; count < 0 || n < count; ++n) {
        std::printf("%d\n", getVK());
        std::fflush(stdout);
    }
    return 0;
}
