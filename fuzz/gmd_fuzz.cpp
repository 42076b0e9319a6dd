// GMD music of any bytes: the MIDI data found lie inside the file, and a
// GMD made with the file as its template gives the same MIDI data back
// (and, made with its own MIDI data, the file itself).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/midi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gmd::Bytes file(data, size);
    gmd::Layout layout;
    if (!gmd::locate(file, layout).empty()) return 0;
    if (layout.midi_begin > layout.midi_end || layout.midi_end > size) std::abort();
    for (std::size_t f : layout.lengths)
        if (f + 4 > layout.midi_begin) std::abort();
    std::vector<std::uint8_t> midi, again, back;
    if (!gmd::extract(file, midi).empty()) return 0;
    if (!gmd::wrap(file, midi, again).empty()) std::abort();
    if (again != std::vector<std::uint8_t>(data, data + size)) std::abort();
    if (!gmd::extract(again, back).empty() || back != midi) std::abort();
    return 0;
}
