// The levmap program: its command line handed to levmap_main.
#include "companions/levmap/levmap.hpp"

int main(int argc, char** argv) {
    return levmap::levmap_main(argc, argv);
}
