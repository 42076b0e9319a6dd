// Two programs in one, told apart by the name they are started under.
//
// sysrun...: runs each argument through dos::system, as BRELK runs its command
//   lines, and reports each result on standard error as "[rc N]"; "--comspec"
//   runs system(nullptr). Ends with the last result. Leading options set how
//   DOS programs run: --dos-command=C, --dos-config=F, --dos-exit=N;
//   --inside has a program named sysrun (this file or one of its bytes) run
//   inside the interpreter: it prints "inside" and "arg A" for each argument
//   and, with --exit=N, ends with N.
// any other name (copies of this file put where a test needs a program):
//   prints "exe PATH", "cwd PATH", "env NAME=VALUE" for SDL's driver
//   variables when they are set, "cwdmode OCTAL" (the current directory's
//   permission bits), and "arg A" for each argument, followed, for an
//   argument after -conf, by "line L" for each line of the file it names;
//   with the argument --cat also copies standard input to standard output;
//   with --exit=N ends with N.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/dos/command_exec.hpp"
#include "platform/dos/system.hpp"

namespace fs = std::filesystem;

namespace {

int inside_main(int argc, char** argv) {
    std::printf("inside\n");
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        std::printf("arg %s\n", argv[i]);
        if (std::strncmp(argv[i], "--exit=", 7) == 0) code = std::atoi(argv[i] + 7);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = fs::path(argv[0]).filename().string();
    if (name.rfind("sysrun", 0) == 0) {
        int rc = 0;
        int i = 1;
        dos::DosEmulator emulator;
        if (i < argc && std::strcmp(argv[i], "--inside") == 0) {
            dos::cmd::run_in_process("sysrun", inside_main);
            ++i;
        }
        for (; i < argc && std::strncmp(argv[i], "--dos-", 6) == 0; ++i) {
            std::string option = argv[i];
            std::string value = option.substr(option.find('=') + 1);
            if (option.rfind("--dos-command=", 0) == 0) emulator.command = value;
            if (option.rfind("--dos-config=", 0) == 0) emulator.config = value;
            if (option.rfind("--dos-exit=", 0) == 0) emulator.exit = std::atoi(value.c_str()) != 0;
        }
        dos::set_dos_emulator(emulator);
        for (; i < argc; ++i) {
            rc = std::strcmp(argv[i], "--comspec") == 0 ? dos::system(nullptr)
                                                        : dos::system(argv[i]);
            std::fprintf(stderr, "[rc %d]\n", rc);
        }
        return rc;
    }
    std::error_code ec;
    std::printf("exe %s\n", fs::read_symlink("/proc/self/exe", ec).c_str());
    std::printf("cwd %s\n", fs::current_path(ec).c_str());
    for (const char* var : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"})
        if (const char* value = std::getenv(var)) std::printf("env %s=%s\n", var, value);
    struct stat st;
    if (::stat(".", &st) == 0) std::printf("cwdmode %o\n", st.st_mode & 07777);
    int code = 0;
    bool cat = false;
    for (int i = 1; i < argc; ++i) {
        std::printf("arg %s\n", argv[i]);
        if (i > 1 && std::strcmp(argv[i - 1], "-conf") == 0) {
            std::ifstream conf(argv[i]);
            for (std::string line; std::getline(conf, line);)
                std::printf("line %s\n", line.c_str());
        }
        if (std::strcmp(argv[i], "--cat") == 0) cat = true;
        if (std::strncmp(argv[i], "--exit=", 7) == 0) code = std::atoi(argv[i] + 7);
    }
    std::fflush(stdout);
    if (cat) std::cout << std::cin.rdbuf();
    return code;
}
