/*
 * Passes the command line unchanged to arclist_main, whose result becomes the exit code.
 */
#include "companions/archive_tools.hpp"

int main(int argc, char** argv) {
    return companions::arclist_main(argc, argv);
}
