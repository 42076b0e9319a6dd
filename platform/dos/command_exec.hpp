// Programs of the interpreter: the words they get, and starting them with an
// argument vector (lookup: command_lookup.hpp).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/dos/command_builtins.hpp"

namespace dos::cmd {

// The words after the command name as the program receives them, added to
// args: a DOS-form word or one naming an existing file becomes its host path,
// any other word (a switch such as /r or -utestlevl.gob) stays as written.
void add_host_arguments(std::span<const std::string> words, std::vector<std::string>& args);

// The one place where a found program is started: argv[0] its host path, in
// host directory `dir` when given, else in the host directory of the DOS
// current directory, with io as its standard streams and `env`
// ("NAME=value") added to the environment; waits for it. Returns its exit
// code (128 + signal number when a signal ended it), or 126 with `error` set
// when it could not be started.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const Io& io, std::string& error, const std::string& dir = {});

// What starts a program in run_program's place, with its arguments and its
// result; nullptr (the default) starts it for real. A recording starter lets
// a fuzz target run batches without running anything.
using ProgramStarter = int (*)(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, const Io& io,
                               std::string& error);
void set_program_starter(ProgramStarter starter);

}  // namespace dos::cmd
