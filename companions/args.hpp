// The companions' arguments: "-" stands for standard input or output on
// Linux, which the companions neither read nor write, so it is refused
// rather than taken as a file of that name.
#pragma once

#include <cstdio>
#include <cstring>

namespace companions {

// True, after a line on standard error, when an argument is "-".
inline bool refuses_dash(const char* program, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-") == 0) {
            std::fprintf(stderr, "%s: \"-\" is no file name here: name the file itself\n", program);
            return true;
        }
    }
    return false;
}

}  // namespace companions
