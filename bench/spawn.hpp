// Starting a program for a measurement: fork and exec with an argument
// vector (never a shell), a working directory, changes to the environment,
// standard input from /dev/null and standard output into a file. The wall
// time runs from just before the fork to the reaping of the child. The peak
// memory, the largest resident set of the child and of the children it
// waited for, is taken on request from a run through bench_memory: a child
// forked from the bench counts the bench's own pages until it execs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Spawn {
    std::vector<std::string> argv;  // argv[0] is a path
    std::string cwd;                // empty: the current directory
    // Set (a value) or removed (nullopt) in the child's environment.
    std::map<std::string, std::optional<std::string>> env;
    std::string out = "/dev/null";  // standard output, created or truncated
    std::string err = "/dev/null";  // standard error
    int timeout_s = 120;            // SIGALRM ends a child that hangs
};

struct Outcome {
    int status = -1;     // exit code, or 128 + signal number
    double seconds = 0;  // wall time
    long peak_kib = 0;   // ru_maxrss of a run through bench_memory
};

// Runs the program and waits for it; `memory`: through the memory launcher
// (set_memory_launcher), for peak_kib, else peak_kib is 0. Throws
// std::runtime_error when it cannot be started at all.
Outcome run(const Spawn& spawn, bool memory = false);
// The path of bench_memory.
void set_memory_launcher(std::string path);

}  // namespace bench
