// Two programs in one, told apart by the name they are started under.
//
// sysrun...: runs each argument through dos::system, as BRELK runs its command
//   lines, and reports each result on standard error as "[rc N]"; "--comspec"
//   runs system(nullptr). Ends with the last result.
// any other name (copies of this file put where a test needs a program):
//   prints "exe PATH", "cwd PATH" and "arg A" for each argument; with the
//   argument --cat also copies standard input to standard output; with
//   --exit=N ends with N.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/dos/system.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::string name = fs::path(argv[0]).filename().string();
    if (name.rfind("sysrun", 0) == 0) {
        int rc = 0;
        for (int i = 1; i < argc; ++i) {
            rc = std::strcmp(argv[i], "--comspec") == 0 ? dos::system(nullptr)
                                                        : dos::system(argv[i]);
            std::fprintf(stderr, "[rc %d]\n", rc);
        }
        return rc;
    }
    std::error_code ec;
    std::printf("exe %s\n", fs::read_symlink("/proc/self/exe", ec).c_str());
    std::printf("cwd %s\n", fs::current_path(ec).c_str());
    int code = 0;
    bool cat = false;
    for (int i = 1; i < argc; ++i) {
        std::printf("arg %s\n", argv[i]);
        if (std::strcmp(argv[i], "--cat") == 0) cat = true;
        if (std::strncmp(argv[i], "--exit=", 7) == 0) code = std::atoi(argv[i] + 7);
    }
    std::fflush(stdout);
    if (cat) std::cout << std::cin.rdbuf();
    return code;
}
