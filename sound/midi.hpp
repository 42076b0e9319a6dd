// Standard MIDI Files checked event by event before anything plays or
// converts them, and the game's GMD music: a Standard MIDI File inside
// IFF-style chunks (a 4-byte tag, a 4-byte big-endian length, the data).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace midi {

using Bytes = std::span<const std::uint8_t>;

struct Info {
    int format = 0;           // 0 or 1
    int tracks = 0;           // MTrk chunks
    int division = 0;         // ticks per quarter note, or the SMPTE word as stored
    std::uint64_t ticks = 0;  // the last event's tick over all tracks
    double seconds = 0;       // that tick's time, tempo changes followed
    long notes = 0;           // note-ons of non-zero velocity
    std::string title;        // the first track's first name (meta event 3), printable
};

// Checks that bytes are exactly one Standard MIDI File (format 0 or 1): a
// header chunk MThd, then chunks to the end, as many MTrk as the header
// states, each track a sequence of well-formed events within its chunk.
// Other chunks are skipped. An empty string, or what is wrong. Linear in
// the size (tempo changes are sorted: at most one per 6 bytes).
std::string check(Bytes bytes, Info& info);

}  // namespace midi

namespace gmd {

using Bytes = midi::Bytes;

// Where the MIDI data lie in a GMD: from its MThd to the end of the chunk
// holding it (the file's end when no chunk holds it), and the offsets of the
// length fields of the chunks around it, outermost first.
struct Layout {
    std::size_t midi_begin = 0;
    std::size_t midi_end = 0;
    std::vector<std::size_t> lengths;
};

// Finds the MIDI data: chunks are walked from the start, and a chunk that
// holds the MThd is entered (its data from the start, or after a 4-byte
// type as IFF's FORM has one), at most kMaxDepth deep. An empty string, or
// what is wrong (no MThd, a chunk that runs past its container).
constexpr int kMaxDepth = 8;
std::string locate(Bytes file, Layout& layout);

// The Standard MIDI File inside a GMD, checked. An empty string, or why not.
std::string extract(Bytes file, std::vector<std::uint8_t>& midi_out);

// A GMD made of the template's bytes before its MThd, the MIDI data (checked)
// in place of the template's own, and the bytes after those; every length of
// the chunks around the MIDI data corrected. An empty string, or why not.
std::string wrap(Bytes templ, Bytes midi_file, std::vector<std::uint8_t>& out);

}  // namespace gmd
