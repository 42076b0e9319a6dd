// Repeated runs of a program, and of two programs side by side in
// alternating order, with their medians and peak memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/spawn.hpp"

namespace bench {

struct Series {
    std::vector<double> seconds;
    long peak_kib = 0;  // the largest of all runs
    double median() const;
};

// One side of a comparison: what to run, what to do before each run
// (untimed: removing the outputs of the last one), the exit code expected.
struct Side {
    Spawn spawn;
    std::function<void()> prepare = [] {};
    int expect = 0;
};

// One untimed run to warm the caches, then runs timed ones. Throws when an
// exit code is not the one expected.
Series repeat(int runs, const Side& side);
// Both sides, one run of each in turn, the one going first changing each time.
void side_by_side(int runs, const Side& ours, const Side& theirs, Series& ours_out,
                  Series& theirs_out);

}  // namespace bench
