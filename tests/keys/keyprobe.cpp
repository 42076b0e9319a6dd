// Test helper: reads virtual keys with getVK as a program of the suite does
// and prints each on its own line.
//   keyprobe [-n COUNT] [-r] [-h] [-w]
// -n: stop (exit 0) after COUNT keys; -r: take the terminal first and print
// "ready", so that a test knows when raw mode is on; -h: print "hook" each
// time the keyboard's wait hook runs; -w: VKwait once before the first key.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard/keyboard.hpp"
#include "toolkit/keys.hpp"

namespace {

void print_hook() {
    std::printf("hook\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    long count = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc) {
            count = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "-r") == 0) {
            keyboard::kbhit();
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (std::strcmp(argv[i], "-h") == 0) {
            keyboard::set_wait_hook(print_hook);
        } else if (std::strcmp(argv[i], "-w") == 0) {
            VKwait();
        }
    }
    for (long n = 0; count < 0 || n < count; ++n) {
        std::printf("%d\n", getVK());
        std::fflush(stdout);
    }
    return 0;
}
