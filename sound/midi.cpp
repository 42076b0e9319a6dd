// Standard MIDI Files checked and measured; GMD containers opened and made.
#include "sound/midi.hpp"

#include <algorithm>
#include <cstring>

namespace midi {
namespace {

// The first byte is widened before the shift, as a value from 0x80 up would not fit a signed int
// once moved by 24 bits. The caller makes sure that four bytes can be read.
std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint32_t be16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

// The tick counts from the start of the track, so that changes from different tracks can be sorted
// together.
struct Tempo {
    std::uint64_t tick;
    std::uint32_t us_per_quarter;
};

// One track's events, read within [p, end).
class Track {
  public:
    Track(const std::uint8_t* p, const std::uint8_t* end) : p_(p), end_(end) {}

    // Reads up to the end-of-track event or the end of the chunk, whichever comes first. Tempo
    // changes are appended and info is added to, so the results of several tracks build up in the
    // same two objects.
    std::string read(std::vector<Tempo>& tempos, Info& info, bool first) {
        int status = 0;
        while (p_ < end_) {
            std::uint32_t delta = 0;
            if (!number(delta)) return "a delta time is cut short or too long";
            tick_ += delta;
            if (p_ == end_) return "an event is missing after its delta time";
            // Looked at without moving on, because under running status this byte is already data.
            int b = *p_;
            if (b & 0x80) {
                ++p_;
            } else if (status == 0) {
                return "a data byte without a status";
            } else {
                // In 90 3C 40 00 3E 40 the second event, after its delta of 0, starts with 3E;
                // that is below 0x80, so status 90 holds again and 3E stays unread as the note.
                b = status;  // running status: the byte is the first data byte
            }
            if (b == 0xFF) {
                if (p_ == end_) return "a meta event is cut short";
                const int type = *p_++;
                std::uint32_t len = 0;
                // The length is compared with the bytes left before the pointer moves, so p_
                // cannot pass end_.
                if (!number(len) || len > static_cast<std::size_t>(end_ - p_))
                    return "a meta event runs past its track";
                if (type == 0x51) {
                    if (len != 3) return "a tempo change is not 3 bytes long";
                    // Microseconds per quarter note, high byte first: 07 A1 20 is 500000, or 120
                    // quarter notes a minute.
                    const std::uint32_t us = (p_[0] << 16) | (p_[1] << 8) | p_[2];
                    if (us == 0) return "a tempo of 0";
                    tempos.push_back({tick_, us});
                } else if (type == 0x03 && first && !named_) {
                    // Set even when the name is empty, so a later name in the track is not
                    // appended to the title.
                    named_ = true;
                    for (std::uint32_t i = 0; i < len && info.title.size() < 60; ++i)
                        info.title +=
                            p_[i] >= 0x20 && p_[i] < 0x7f ? static_cast<char>(p_[i]) : '?';
                }
                p_ += len;
                // Meta and system exclusive events cancel running status; the next event must
                // bring its own status byte.
                status = 0;
                if (type == 0x2F) break;  // end of track
            } else if (b == 0xF0 || b == 0xF7) {
                std::uint32_t len = 0;
                if (!number(len) || len > static_cast<std::size_t>(end_ - p_))
                    return "a system exclusive message runs past its track";
                p_ += len;
                status = 0;
            } else if (b >= 0xF1) {
                return "a system message inside a track";
            } else {
                const int kind = b & 0xF0;
                // Program change (C0) and channel pressure (D0) carry one data byte, the other
                // channel messages two.
                const std::size_t want = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                if (static_cast<std::size_t>(end_ - p_) < want) return "a message is cut short";
                for (std::size_t i = 0; i < want; ++i)
                    if (p_[i] & 0x80) return "a message lacks a data byte";
                // A note-on of velocity 0 is by convention a note-off, so it is not counted.
                if (kind == 0x90 && p_[1] != 0) ++info.notes;
                p_ += want;
                status = b;
            }
        }
        // Tracks run side by side, so the longest one sets the length of the piece.
        info.ticks = std::max(info.ticks, tick_);
        return {};
    }

  private:
    // A variable-length number of at most 4 bytes.
    bool number(std::uint32_t& v) {
        // Each byte gives 7 bits, high ones first, and a set top bit says that more follow: 81 48
        // is 1 * 128 + 72 = 200. A fourth byte with its top bit set is refused.
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ == end_) return false;
            const std::uint8_t b = *p_++;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t tick_ = 0;
    bool named_ = false;
};

}  // namespace

// Validates the header, then each chunk in turn, and works out the playing time last, once the
// tempo changes of all tracks are known. On an error info may be partly filled.
std::string check(Bytes bytes, Info& info) {
    info = Info{};
    const std::size_t size = bytes.size();
    const std::uint8_t* b = bytes.data();
    if (size < 14 || std::memcmp(b, "MThd", 4) != 0) return "no MIDI header (MThd)";
    const std::uint32_t header = be32(b + 4);
    // The size is at least 14 here, so size - 8 cannot wrap. A header longer than 6 bytes is
    // accepted and its extra bytes are skipped.
    if (header < 6 || header > size - 8) return "the MIDI header runs past the end";
    info.format = static_cast<int>(be16(b + 8));
    const std::uint32_t stated = be16(b + 10);
    info.division = static_cast<int>(be16(b + 12));
    if (info.format > 1)
        return "MIDI format " + std::to_string(info.format) + " (only 0 and 1 are played)";
    if (stated == 0) return "the MIDI header states no track";
    if (info.format == 0 && stated != 1) return "a format 0 MIDI file with more than one track";
    if (info.division & 0x8000) {
        // The high byte is the negative frame rate, the low byte the ticks per frame: E7 28 means
        // 25 frames of 40 ticks, 1000 ticks a second.
        const int fps = -static_cast<std::int8_t>(info.division >> 8);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (info.division & 0xFF) == 0)
            return "a bad SMPTE time division";
    } else if (info.division == 0) {
        return "a time division of 0";
    }
    std::vector<Tempo> tempos;
    std::size_t at = 8 + header;
    while (at < size) {
        if (size - at < 8) return "a chunk header is cut short";
        const std::uint32_t len = be32(b + at + 4);
        // Written as a subtraction from what is left, which the check above keeps from wrapping.
        if (len > size - at - 8) return "a chunk runs past the end";
        if (std::memcmp(b + at, "MTrk", 4) == 0) {
            if (static_cast<std::uint32_t>(info.tracks) == stated)
                return "more tracks than the header states";
            Track track(b + at + 8, b + at + 8 + len);
            if (std::string why = track.read(tempos, info, info.tracks == 0); !why.empty())
                return "track " + std::to_string(info.tracks + 1) + ": " + why;
            ++info.tracks;
        }
        at += 8 + len;
    }
    if (static_cast<std::uint32_t>(info.tracks) != stated)
        return "the header states " + std::to_string(stated) + " tracks, " +
               std::to_string(info.tracks) + " found";

    // The time of the last tick: tempo changes (of any track) in tick order.
    if (info.division & 0x8000) {
        const int fps = -static_cast<std::int8_t>(info.division >> 8);
        // A rate of 29 stands for the 29.97 frames a second of drop-frame time code. Tempo changes
        // play no part in this kind of division.
        const double per_second = (fps == 29 ? 29.97 : fps) * (info.division & 0xFF);
        info.seconds = static_cast<double>(info.ticks) / per_second;
        return {};
    }
    // A stable sort keeps changes on the same tick in file order, so the last one read is the one
    // that holds from there.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const Tempo& x, const Tempo& y) { return x.tick < y.tick; });
    double seconds = 0;
    std::uint64_t tick = 0;
    std::uint32_t us = 500000;  // 120 quarter notes a minute until told otherwise
    for (const Tempo& t : tempos) {
        if (t.tick >= info.ticks) break;
        // Each stretch is timed at the tempo before the change. With 480 ticks a quarter note, a
        // change to 250000 at tick 960 and the end at 1920, this adds 1.0 s and the last stretch
        // 0.5 s.
        seconds += static_cast<double>(t.tick - tick) * us / 1e6 / info.division;
        tick = t.tick;
        us = t.us_per_quarter;
    }
    seconds += static_cast<double>(info.ticks - tick) * us / 1e6 / info.division;
    info.seconds = seconds;
    return {};
}

}  // namespace midi

namespace gmd {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A chunk header at `at` that fits in [at, end): a tag of printable
// characters and a length within the range.
bool chunk_at(Bytes f, std::size_t at, std::size_t end) {
    // The caller keeps at <= end; otherwise the subtraction would wrap.
    if (end - at < 8) return false;
    for (int i = 0; i < 4; ++i)
        if (f[at + i] < 0x20 || f[at + i] > 0x7e) return false;
    return be32(f.data() + at + 4) <= end - at - 8;
}

// Walks the chunks of [at, end) in file order for an MThd, entering each
// chunk whose data begin with a chunk header (at their start, else after a
// 4-byte type as IFF's FORM has), up to kMaxDepth deep; a chunk whose
// contents then do not walk to its end is taken as data. Each level walks
// each byte at most once: linear in the size times the depth.
enum class Found { Yes, No, Damaged };
Found walk(Bytes f, std::size_t at, std::size_t end, int depth, Layout& layout) {
    while (at < end) {
        if (!chunk_at(f, at, end)) return Found::Damaged;
        if (std::memcmp(f.data() + at, "MThd", 4) == 0) {
            layout.midi_begin = at;
            // The end of the container, not of the MThd chunk, because the MTrk chunks follow it
            // as siblings.
            layout.midi_end = end;
            return Found::Yes;
        }
        const std::size_t data = at + 8, next = data + be32(f.data() + at + 4);
        if (depth < kMaxDepth) {
            for (std::size_t skip : {0, 4}) {
                // For a FORM the first try fails in files of ordinary size: its type passes as a
                // tag, but the tag after it, read as a length, is at least 0x20202020, over 500
                // million. The second try then skips the type.
                if (next - data < skip || !chunk_at(f, data + skip, next)) continue;
                // Noted before going in and taken back if no MThd is found there, so on success
                // lengths holds just the chunks around the MIDI data.
                layout.lengths.push_back(at + 4);
                const Found inside = walk(f, data + skip, next, depth + 1, layout);
                if (inside == Found::Yes) return inside;
                layout.lengths.pop_back();
                break;  // only the first way in that shows a chunk is walked
            }
        }
        // Also reached when the inside was damaged: the chunk's own length is sound, so the walk
        // goes on behind it.
        at = next;
    }
    return Found::No;
}

}  // namespace

std::string locate(Bytes file, Layout& layout) {
    layout = Layout{};
    // Damage counts as an error at the top level only; deeper down, walk has already taken it for
    // plain data.
    switch (walk(file, 0, file.size(), 0, layout)) {
        case Found::Yes:
            return {};
        case Found::Damaged:
            layout = Layout{};
            return "a chunk runs past the end of the file before any MIDI data (MThd)";
        case Found::No:
            break;
    }
    layout = Layout{};
    return "no MIDI data (MThd) among its chunks: not a GMD";
}

// midi_out is cleared before file is read, so it must not be the storage behind it. It is filled
// only once the data have passed the check.
std::string extract(Bytes file, std::vector<std::uint8_t>& midi_out) {
    midi_out.clear();
    Layout l;
    if (std::string why = locate(file, l); !why.empty()) return why;
    const Bytes m = file.subspan(l.midi_begin, l.midi_end - l.midi_begin);
    midi::Info info;
    if (std::string why = midi::check(m, info); !why.empty()) return "its MIDI data: " + why;
    midi_out.assign(m.begin(), m.end());
    return {};
}

std::string wrap(Bytes templ, Bytes midi_file, std::vector<std::uint8_t>& out) {
    out.clear();
    midi::Info info;
    if (std::string why = midi::check(midi_file, info); !why.empty())
        return "the MIDI file: " + why;
    Layout l;
    if (std::string why = locate(templ, l); !why.empty()) return "the template: " + why;
    // Signed, as the new data may be shorter. If 1400 bytes replace 1000, delta is 400 and each
    // enclosing length grows by 400.
    const long long delta = static_cast<long long>(midi_file.size()) -
                            static_cast<long long>(l.midi_end - l.midi_begin);
    out.reserve(templ.size() - (l.midi_end - l.midi_begin) + midi_file.size());
    out.assign(templ.begin(), templ.begin() + static_cast<long>(l.midi_begin));
    out.insert(out.end(), midi_file.begin(), midi_file.end());
    out.insert(out.end(), templ.begin() + static_cast<long>(l.midi_end), templ.end());
    for (std::size_t field : l.lengths) {
        // These fields lie before the MThd, in the part copied unchanged, so an offset in the
        // template is also right in out.
        const long long len = static_cast<long long>(be32(templ.data() + field)) + delta;
        if (len < 0 || len > 0xFFFFFFFFLL) {
            out.clear();
            return "the MIDI data do not fit the template's chunks";
        }
        for (int i = 0; i < 4; ++i)
            out[field + i] =
                static_cast<std::uint8_t>(static_cast<std::uint64_t>(len) >> (24 - 8 * i));
    }
    return {};
}

}  // namespace gmd
