// The levcheck program: its command line handed to levcheck_main.
#include "companions/levcheck/levcheck.hpp"

int main(int argc, char** argv) {
    return levcheck::levcheck_main(argc, argv);
}
