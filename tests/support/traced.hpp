// Running a built program under ptrace, to kill it with SIGKILL at a chosen
// moment: the moment is the count of system calls it has entered, so a run
// that failed at moment k fails again at k.
#pragma once

#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace test {

struct TracedRun {
    long syscalls = 0;    // system calls entered (up to the kill, when killed)
    bool killed = false;  // SIGKILL was sent at the moment asked for
    int exit_code = -1;   // as RunResult's: exit status, or 128 + signal number
};

// Runs argv[0] (a path) with the options' directory and environment, its
// standard streams on /dev/null. kill_at > 0: SIGKILL when the program enters
// its kill_at-th system call; 0: the program runs to its end.
TracedRun run_traced(const std::vector<std::string>& argv, const RunOptions& options,
                     long kill_at = 0);

}  // namespace test
