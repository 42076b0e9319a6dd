// Programs of the interpreter: finding what a command name stands for, and
// starting it with fork and exec.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/command_builtins.hpp"

namespace dos::cmd {

struct Program {
    std::string host;    // host path of the file
    bool batch = false;  // a .BAT file, run by the interpreter
};

// What a command name stands for. A bare name is looked up, without regard
// to case, with .COM, .EXE, .BAT and no extension, in the current directory,
// then the running program's directory, then PATH; a name with a directory
// in that directory only. Only regular files count: runnable ones, or .BAT.
std::optional<Program> find_program(std::string_view name);

// The words after the command name as the program receives them: a DOS-form
// word or one naming an existing file becomes its host path, any other word
// (a switch such as /r or -utestlevl.gob) stays as written.
std::vector<std::string> host_arguments(const std::vector<std::string>& words);

// Starts the program (argv[0] its host path) in the host directory of the DOS
// current directory, with io as its standard streams, and waits for it.
// Returns its exit code (128 + signal number when a signal ended it), or 126
// with `error` set when it could not be started.
int run_program(const std::vector<std::string>& argv, const Io& io, std::string& error);

}  // namespace dos::cmd
