// Runs the string editor on a 640 x 480 screen and prints its result:
//   stredit_probe TEXT MAXLEN MAXDISPLAY  ->  "RESULT [TEXT]"
// The field is at (24, 100); colours: text 14, background 1, cursor 6.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bgi/bgi.hpp"
#include "tests/stredit/probe_speaker.hpp"
#include "toolkit/stredit.hpp"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    char text[256] = "";
    std::snprintf(text, sizeof text, "%s", argv[1]);
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    if (bgi::graphresult() != bgi::grOk) return 3;
    int result = stredit(24, 100, text, std::atoi(argv[2]), std::atoi(argv[3]), 14, 1, 6);
    bgi::closegraph();
    std::printf("%d [%s]\n", result, text);
    return 0;
}
