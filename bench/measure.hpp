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
    long peak_kib = 0;  // of a run of its own, through the memory launcher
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
// Every side once a round, in an order that turns each round; one untimed
// round first. The i-th runs of all series come from the same round.
std::vector<Series> rounds(int runs, const std::vector<const Side*>& sides);
// The median of a's time over b's, run by run of the same round: a figure
// that a disturbance of one round moves little.
double paired_ratio(const Series& a, const Series& b);

}  // namespace bench
