// gmd2mid MUSIC.GMD [MUSIC.MID]: writes the Standard MIDI File that a GMD
// holds, byte for byte, by default next to it with the extension MID.
// Exit codes: 0 done, 10 usage, 20 the GMD cannot be read, 30 the MIDI file
// cannot be written, 40 the GMD or its MIDI data are damaged.
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/output.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "sound/midi.hpp"

namespace {

constexpr long kMaxInputBytes = 64L << 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || companions::refuses_dash("gmd2mid", argc, argv)) {
        std::fprintf(stderr, "Usage is gmd2mid music.gmd [music.mid]\n");
        return 10;
    }
    const std::string in = argv[1];
    const std::string out = argc == 3 ? argv[2] : companions::replace_extension(in, ".MID");
    std::vector<std::uint8_t> file;
    if (!dos::read_whole_file(in, file, kMaxInputBytes)) {
        std::fprintf(stderr, "gmd2mid: cannot read %s\n", dos::printable(in).c_str());
        return 20;
    }
    std::vector<std::uint8_t> midi;
    if (std::string why = gmd::extract(file, midi); !why.empty()) {
        std::fprintf(stderr, "gmd2mid: %s: %s\n", dos::printable(in).c_str(), why.c_str());
        return 40;
    }
    if (!dos::write_whole_file(out, midi)) {
        std::fprintf(stderr, "gmd2mid: cannot write %s\n", dos::printable(out).c_str());
        return 30;
    }
    std::printf("%s -> %s (%zu bytes of MIDI data)\n", dos::printable(in).c_str(),
                dos::printable(out).c_str(), midi.size());
    return 0;
}
