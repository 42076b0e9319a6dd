#include "bench/measure.hpp"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace bench {
namespace {

void once(const Side& side, Series* into) {
    side.prepare();
    // Dirty pages of the last run are written back before this one starts.
    ::sync();
    Outcome o = run(side.spawn);
    if (o.status != side.expect)
        throw std::runtime_error(side.spawn.argv[0] + " ended with " + std::to_string(o.status) +
                                 " (expected " + std::to_string(side.expect) + ")");
    if (into) {
        into->seconds.push_back(o.seconds);
        into->peak_kib = std::max(into->peak_kib, o.peak_kib);
    }
}

}  // namespace

double Series::median() const {
    if (seconds.empty()) return 0;
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    std::size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

Series repeat(int runs, const Side& side) {
    Series out;
    once(side, nullptr);
    for (int i = 0; i < runs; ++i) once(side, &out);
    return out;
}

void side_by_side(int runs, const Side& ours, const Side& theirs, Series& ours_out,
                  Series& theirs_out) {
    once(ours, nullptr);
    once(theirs, nullptr);
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            once(ours, &ours_out);
            once(theirs, &theirs_out);
        } else {
            once(theirs, &theirs_out);
            once(ours, &ours_out);
        }
    }
}

}  // namespace bench
