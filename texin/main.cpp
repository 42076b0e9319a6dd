#include "texin/texin.hpp"

int main(int argc, char** argv) {
    return texin::texin_main(argc, argv);
}
