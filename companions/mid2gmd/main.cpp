// mid2gmd MUSIC.MID TEMPLATE.GMD OUT.GMD: wraps a Standard MIDI File as a
// GMD: the template's bytes before its MIDI data, the new MIDI data in
// their place, the bytes after them, and every length of the chunks around
// the MIDI data corrected.
// Exit codes: 0 done, 10 usage, 20 an input cannot be read, 30 the GMD
// cannot be written, 40 the MIDI file or the template is damaged.
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "sound/midi.hpp"

namespace {

constexpr long kMaxInputBytes = 64L << 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || companions::refuses_dash("mid2gmd", argc, argv)) {
        std::fprintf(stderr, "Usage is mid2gmd music.mid template.gmd out.gmd\n");
        return 10;
    }
    std::vector<std::uint8_t> midi, templ;
    for (auto [name, bytes] : {std::pair{argv[1], &midi}, std::pair{argv[2], &templ}}) {
        if (!dos::read_whole_file(name, *bytes, kMaxInputBytes)) {
            std::fprintf(stderr, "mid2gmd: cannot read %s\n", dos::printable(name).c_str());
            return 20;
        }
    }
    std::vector<std::uint8_t> out;
    if (std::string why = gmd::wrap(templ, midi, out); !why.empty()) {
        std::fprintf(stderr, "mid2gmd: %s: %s\n",
                     dos::printable(why.starts_with("the MIDI") ? argv[1] : argv[2]).c_str(),
                     why.c_str());
        return 40;
    }
    if (!dos::write_whole_file(argv[3], out)) {
        std::fprintf(stderr, "mid2gmd: cannot write %s\n", dos::printable(argv[3]).c_str());
        return 30;
    }
    std::printf("%s + %s -> %s (%zu bytes)\n", dos::printable(argv[1]).c_str(),
                dos::printable(argv[2]).c_str(), dos::printable(argv[3]).c_str(), out.size());
    return 0;
}
