// MIDI files of any bytes: a file the checker takes has its tracks and a
// finite length; its ticks never exceed what its deltas could sum to.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "sound/midi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    midi::Info info;
    if (!midi::check(midi::Bytes(data, size), info).empty()) return 0;
    if (info.tracks < 1 || info.format > 1) std::abort();
    if (!std::isfinite(info.seconds) || info.seconds < 0) std::abort();
    if (info.ticks > static_cast<std::uint64_t>(size) * 0x0FFFFFFF) std::abort();
    if (info.title.size() > 60) std::abort();
    return 0;
}
