// Timing repeated and paired runs of programs: medians and peak memory.
#include "bench/measure.hpp"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace bench {
namespace {

// Measures programs as series of wall times plus one peak memory figure. Every run passes through
// once, which prepares the side, syncs the disks, runs it and throws on an unexpected status, so
// one failure ends the whole measurement. The peak comes last, from an extra run whose time is
// dropped, since the launcher's own work would be in it.
Outcome once(const Side& side, bool memory = false) {
    side.prepare();
    // Dirty pages of the last run are written back before this one starts.
    ::sync();
    Outcome o = run(side.spawn, memory);
    if (o.status != side.expect)
        throw std::runtime_error(side.spawn.argv[0] + " ended with " + std::to_string(o.status) +
                                 " (expected " + std::to_string(side.expect) + ")");
    return o;
}

void timed(const Side& side, Series& into) {
    into.seconds.push_back(once(side).seconds);
}

// The peak memory from a run of its own, through the memory launcher.
void peak(const Side& side, Series& into) {
    into.peak_kib = once(side, true).peak_kib;
}

}  // namespace

double Series::median() const {
    if (seconds.empty()) return 0;
    // Sorts a copy, so seconds stays in run order, which paired_ratio relies on to match runs by
    // index.
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

Series repeat(int runs, const Side& side) {
    Series out;
    once(side);
    for (int i = 0; i < runs; ++i) timed(side, out);
    peak(side, out);
    return out;
}

void side_by_side(int runs, const Side& ours, const Side& theirs, Series& ours_out,
                  Series& theirs_out) {
    std::vector<Series> r = rounds(runs, {&ours, &theirs});
    ours_out = r[0];
    theirs_out = r[1];
}

std::vector<Series> rounds(int runs, const std::vector<const Side*>& sides) {
    std::vector<Series> out(sides.size());
    for (const Side* s : sides) once(*s);
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            // With three sides, round 1 runs sides 1, 2, 0; each time still lands in its own
            // side's series.
            std::size_t at = (k + static_cast<std::size_t>(i)) % sides.size();
            timed(*sides[at], out[at]);
        }
    for (std::size_t k = 0; k < sides.size(); ++k) peak(*sides[k], out[k]);
    return out;
}

double paired_ratio(const Series& a, const Series& b) {
    Series ratios;
    // Times 2, 9, 3 over 1, 3, 2 give 2, 3, 1.5, so the result is 2.
    for (std::size_t i = 0; i < a.seconds.size() && i < b.seconds.size(); ++i)
        if (b.seconds[i] > 0) ratios.seconds.push_back(a.seconds[i] / b.seconds[i]);
    return ratios.median();
}

}  // namespace bench
