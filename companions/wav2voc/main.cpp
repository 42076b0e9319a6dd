// wav2voc [--rate HZ] [--normalize] SOUND.WAV [SOUND.VOC]: converts a sound
// of any format libsndfile reads (WAV, FLAC, OGG, AIFF...) into a Creative
// Voice sound the game plays: 8-bit unsigned mono at a rate a sound block
// states, by default next to the input with the extension VOC.
// Exit codes, as voc2wav's: 0 done, 10 usage, 20 the sound cannot be read,
// 30 the VOC cannot be written, 40 the sound is damaged or of a kind not read.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/output.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "sound/import.hpp"

namespace {

constexpr long kMaxInputBytes = 256L << 20;

int usage() {
    std::fprintf(stderr, "Usage is wav2voc [--rate HZ] [--normalize] sound.wav [sound.voc]\n");
    return 10;
}

// A rate of 1000 to 1000000 Hz, else 0.
double parse_rate(const char* text) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || errno != 0 || !(v >= 1000 && v <= 1000000)) return 0;
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (companions::refuses_dash("wav2voc", argc, argv)) return usage();
    voc::ImportOptions options;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--normalize") == 0) {
            options.normalize = true;
        } else if (std::strcmp(argv[i], "--rate") == 0) {
            if (++i == argc || (options.rate_hz = parse_rate(argv[i])) == 0) {
                std::fprintf(stderr, "wav2voc: --rate takes a rate of 1000 to 1000000 Hz\n");
                return usage();
            }
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "wav2voc: unknown option %s\n", dos::printable(argv[i]).c_str());
            return usage();
        } else {
            names.push_back(argv[i]);
        }
    }
    if (names.empty() || names.size() > 2) return usage();
    const std::string in = names[0];
    const std::string out =
        names.size() == 2 ? names[1] : companions::replace_extension(in, ".VOC");
    std::vector<std::uint8_t> file;
    if (!dos::read_whole_file(in, file, kMaxInputBytes)) {
        std::fprintf(stderr, "wav2voc: cannot read %s\n", dos::printable(in).c_str());
        return 20;
    }
    voc::Imported sound;
    if (std::string why = voc::import_sound(file, options, sound); !why.empty()) {
        std::fprintf(stderr, "wav2voc: %s: %s\n", dos::printable(in).c_str(), why.c_str());
        return 40;
    }
    file.clear();
    file.shrink_to_fit();
    if (!dos::write_whole_file(out, voc::to_voc(sound.time_constant, sound.samples))) {
        std::fprintf(stderr, "wav2voc: cannot write %s\n", dos::printable(out).c_str());
        return 30;
    }
    std::printf(
        "%s -> %s (%u Hz from %u Hz, %d channel%s; 8-bit mono, time constant %d, %zu "
        "samples",
        dos::printable(in).c_str(), dos::printable(out).c_str(), sound.rate, sound.input_rate,
        sound.input_channels, sound.input_channels > 1 ? "s" : "", sound.time_constant,
        sound.samples.size());
    if (sound.clamped > 0) std::printf(", %ld clamped to full scale", sound.clamped);
    std::printf(")\n");
    return 0;
}
