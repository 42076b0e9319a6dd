// Programs of the interpreter: the words they get, and starting them with an
// argument vector (lookup: command_lookup.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/command_builtins.hpp"

namespace dos::cmd {

// The words after the command name made the arguments the program receives,
// in place (a batch line of many names is not copied): a DOS-form word or
// one naming an existing file becomes its host path, any other word (a
// switch such as /r or -utestlevl.gob) stays as written.
void to_host_arguments(std::span<std::string> words);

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

// The suite's own programs that the interpreter runs inside this process
// instead of starting them: a found program is run so when it is the file of
// the given name beside this process's executable, or a file of the same
// bytes (a copy of it), for a command of up to 64 KiB of words: a longer one
// makes the program's own work far outweigh its start, and its memory goes
// back when it ends. Its main gets the argument vector run_program would
// pass, with standard input, output and error as redirected; while a window
// is kept going it runs on a thread of its own. It must return
// its exit code, read no keys and leave nothing behind, so that it can run
// again; every other program is started as before.
using InProcessMain = int (*)(int argc, char** argv);
void run_in_process(std::string_view name, InProcessMain main);

// The main registered for the program at host path `host` to run with
// argument vector `argv`, or nullptr.
InProcessMain in_process_main(const std::string& host, const std::vector<std::string>& argv);

// Runs main as run_program would run the program: its exit code. The
// program gets argv's own strings.
int run_inside(InProcessMain main, std::vector<std::string>& argv, const Io& io);

}  // namespace dos::cmd
