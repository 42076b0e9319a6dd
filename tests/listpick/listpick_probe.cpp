// Runs the list picker on a 640 x 480 screen and prints its result:
//   listpick_probe FILE TITLE [W H [SIZE]]  ->  "RESULT [TEXT]"
// SIZE: the size of the buffer the picker is told (at most 300).
// Colours: text 15, background 1, border 4, highlight 14.
// LISTPICK_PROBE_SPARE_MB: the picker starts with only that much address
// space left to it.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/bgi/bgi.hpp"
#include "tests/stredit/probe_speaker.hpp"
#include "toolkit/listpick.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) return 2;
    int w = argc >= 5 ? std::atoi(argv[3]) : 318;
    int h = argc >= 5 ? std::atoi(argv[4]) : 198;
    char chosen[300] = "unchanged";
    std::size_t size = argc == 6 ? std::strtoul(argv[5], nullptr, 10) : sizeof chosen;
    if (size > sizeof chosen) return 2;
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    if (bgi::graphresult() != bgi::grOk) return 3;
    if (const char* spare = std::getenv("LISTPICK_PROBE_SPARE_MB")) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (std::strtoul(spare, nullptr, 10) << 20);
        rlimit l{limit, limit};
        if (::setrlimit(RLIMIT_AS, &l) != 0) return 4;
    }
    int result = listpick(w, h, argv[2], argv[1], chosen, size, 15, 1, 4, 14);
    bgi::closegraph();
    std::printf("%d [%s]\n", result, chosen);
    return 0;
}
