/*
 * Starts pullfile by handing the arguments to pullfile_main, whose result becomes the exit code.
 */
#include "companions/archive_tools.hpp"

int main(int argc, char** argv) {
    return companions::pullfile_main(argc, argv);
}
