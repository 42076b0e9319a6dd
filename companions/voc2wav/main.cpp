// voc2wav SOUND.VOC [SOUND.WAV]: converts a Creative Voice sound into a WAV
// file, by default next to the sound with the extension WAV.
// Exit codes: 0 done, 10 usage, 20 the sound cannot be read, 30 the WAV
// cannot be written, 40 the sound is damaged or of an unsupported kind.
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/output.hpp"
#include "platform/dos/dos.hpp"
#include "sound/voc.hpp"

namespace {

constexpr long kMaxInputBytes = 64L << 20;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || companions::refuses_dash("voc2wav", argc, argv)) {
        std::fprintf(stderr, "Usage is voc2wav sound.voc [sound.wav]\n");
        return 10;
    }
    std::vector<std::uint8_t> file;
    if (!dos::read_whole_file(argv[1], file, kMaxInputBytes)) {
        std::fprintf(stderr, "voc2wav: cannot read %s\n", argv[1]);
        return 20;
    }
    voc::Sound sound;
    std::string err = voc::decode(file, sound);
    if (!err.empty()) {
        std::fprintf(stderr, "voc2wav: %s: %s\n", argv[1], err.c_str());
        return 40;
    }
    std::string out = argc == 3 ? argv[2] : companions::replace_extension(argv[1], ".WAV");
    if (!dos::write_whole_file(out, voc::to_wav(sound))) {
        std::fprintf(stderr, "voc2wav: cannot write %s\n", out.c_str());
        return 30;
    }
    std::printf("%s -> %s (%u Hz, %d bit, %d channel%s)\n", argv[1], out.c_str(), sound.sample_rate,
                sound.bits, sound.channels, sound.channels > 1 ? "s" : "");
    return 0;
}
