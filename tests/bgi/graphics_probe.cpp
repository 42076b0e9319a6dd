// Ends a program in each of the ways a program of the suite can end while
// graphics are on:  graphics_probe HOW
//   return   returns from main with graphics still on
//   exit     calls exit(0) with graphics on
//   clean    ends through the clean exit with graphics on
//   twice    closes graphics twice, starts them again and returns
#include <cstdlib>
#include <cstring>

#include "platform/bgi/bgi.hpp"
#include "platform/exit/exit.hpp"

namespace {

bool start() {
    int driver = bgi::installuserdriver("SVGA256", nullptr), mode = 2;
    bgi::initgraph(&driver, &mode, nullptr);
    if (bgi::graphresult() != bgi::grOk) return false;
    bgi::setcolor(14);
    bgi::line(0, 0, 639, 479);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !start()) return 3;
    const char* how = argv[1];
    if (std::strcmp(how, "exit") == 0) std::exit(0);
    if (std::strcmp(how, "clean") == 0) platform::clean_exit(0);
    if (std::strcmp(how, "twice") == 0) {
        bgi::closegraph();
        bgi::closegraph();
        if (!start()) return 4;
    }
    return 0;
}
