// Helpers for tests that run the built programs as a user does: a temporary
// directory, files in and out, and a program run with its environment, its
// standard input and its captured output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

namespace fs = std::filesystem;

// A fresh directory below the system's temporary directory, removed at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

std::string read_file(const fs::path& path);
std::vector<std::uint8_t> read_bytes(const fs::path& path);
void write_file(const fs::path& path, const std::string& content);
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& content);

// The lines of text without their line ends: "a\nb\n" gives "a" and "b".
std::vector<std::string> lines(const std::string& text);
// The entry of dir whose name equals name without regard to case, as DOS
// finds it; an empty path when there is none.
fs::path find_ci(const fs::path& dir, const std::string& name);

// Path of a built program (bin/NAME).
fs::path program(const std::string& name);

struct RunResult {
    int exit_code = -1;  // exit status, or 128 + signal number
    std::string out;     // standard output
    std::string err;     // standard error
};

struct RunOptions {
    fs::path cwd;                                           // empty: the current directory
    std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
    std::string input;                                      // standard input (closed after it)
    int timeout_s = 60;                                     // killed after this; exit_code 128 + 9
    long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes with SIGXFSZ ignored (a full
                                     // disk: writes past it fail); -1: none
    bool error_to_output = false;    // standard error into `out` too, in the order written,
                                     // as a terminal shows both
};

// Runs argv[0] (a path) with the arguments, never through a shell. The child
// gets the current environment with BRELK_VIDEO=headless and BRELK_AUDIO=none
// unless the options say otherwise.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});
// The environment run gives a child: the current one, headless and silent,
// with the options' changes.
std::vector<std::string> child_environment(const RunOptions& options);

// The vectors execve takes, pointing into copies of the strings kept here;
// made before fork, so the child only calls execve with them.
struct ExecVectors {
    ExecVectors(std::vector<std::string> argv, std::vector<std::string> env);
    ExecVectors(const ExecVectors&) = delete;
    ExecVectors& operator=(const ExecVectors&) = delete;
    std::vector<std::string> argv_strings, env_strings;
    std::vector<char*> args, envp;
    void exec() const;  // execve of args[0]; returns only when that failed
};

// A program started in the background (see start).
struct Started {
    int pid = -1;
    int input = -1;  // the write end of its standard input; close it to end that
    int pidfd = -1;  // readable once the program has ended
};

// Starts argv[0] as run does, but returns at once: standard input is a pipe
// held open by the caller, standard output and error go nowhere.
Started start(const std::vector<std::string>& argv, const RunOptions& options = {});
// Waits for a started program to end, at most timeout_s seconds: its exit
// code (128 + signal number), or -1 when it was still running (it is then
// killed). Closes the caller's ends.
int finish(Started& program, int timeout_s = 60);
// True when the program has ended (without reaping it).
bool has_ended(const Started& program);

// Standard output sent to /dev/null while this lives, for code under test
// whose printing would fill the test log; put back as it was at its end.
class QuietStdout {
  public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_ = -1;
};

// Runs the built program NAME with args in dir and a key script, empty by
// default, so that a key wait that should not happen ends the run with 99.
RunResult run_in(const fs::path& dir, const std::string& name, const std::vector<std::string>& args,
                 const std::string& keys = "");

// The dynamic loader's own record (LD_DEBUG) of the shared libraries that
// programs opened, at their start or later: give them env(), then read
// libraries(), the file names.
class LoadRecord {
  public:
    std::map<std::string, std::optional<std::string>> env() const;
    std::vector<std::string> libraries() const;

  private:
    TempDir dir_;
};

}  // namespace test
