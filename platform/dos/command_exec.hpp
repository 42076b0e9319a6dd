// Programs of the interpreter: finding what a command name stands for, and
// starting it with fork and exec.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/command_builtins.hpp"

namespace dos::cmd {

struct Program {
    std::string host;    // host path of the file
    bool batch = false;  // a .BAT file, run by the interpreter
};

// The names of one host directory, read at most once: a command's program
// and its words are looked up in the current directory with one reading, so
// that a batch line naming thousands of entries of a directory being filled
// costs neither a lookup of its own for each name nor a reading per name.
class DirectoryNames {
  public:
    explicit DirectoryNames(std::string dir) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }
    // The entry `name` stands for: itself when it exists, else the first, in
    // sorted order, that equals it without regard to case.
    std::optional<std::string> find(const std::string& name);

  private:
    void read();
    std::string dir_;
    bool read_ = false;
    std::unordered_set<std::string> exact_;
    std::unordered_map<std::string, std::string> folded_;
};

// What a command name stands for. A bare name is looked up, without regard
// to case, with .COM, .EXE, .BAT and no extension, in the current directory,
// then the running program's directory, then PATH; a name with a directory
// in that directory only. Only regular files count: runnable ones, or .BAT.
// `here` holds the current directory's names.
std::optional<Program> find_program(std::string_view name, DirectoryNames& here);

// The words after the command name as the program receives them: a DOS-form
// word or one naming an existing file becomes its host path, any other word
// (a switch such as /r or -utestlevl.gob) stays as written. `here` holds the
// current directory's names.
std::vector<std::string> host_arguments(const std::vector<std::string>& words,
                                        DirectoryNames& here);

// Starts the program (argv[0] its host path) in the host directory of the DOS
// current directory, with io as its standard streams, and waits for it.
// Returns its exit code (128 + signal number when a signal ended it), or 126
// with `error` set when it could not be started.
int run_program(const std::vector<std::string>& argv, const Io& io, std::string& error);

}  // namespace dos::cmd
