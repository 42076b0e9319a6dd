// Runs the list picker on a 640 x 480 screen and prints its result:
//   listpick_probe FILE TITLE [W H]  ->  "RESULT [TEXT]"
// Colours: text 15, background 1, border 4, highlight 14.
#include <cstdio>
#include <cstdlib>

#include "platform/bgi/bgi.hpp"
#include "tests/stredit/probe_speaker.hpp"
#include "toolkit/listpick.hpp"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return 2;
    int w = argc == 5 ? std::atoi(argv[3]) : 318;
    int h = argc == 5 ? std::atoi(argv[4]) : 198;
    char chosen[300] = "unchanged";
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    if (bgi::graphresult() != bgi::grOk) return 3;
    int result = listpick(w, h, argv[2], argv[1], chosen, 15, 1, 4, 14);
    bgi::closegraph();
    std::printf("%d [%s]\n", result, chosen);
    return 0;
}
