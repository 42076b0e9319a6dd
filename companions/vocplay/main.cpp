// vocplay SOUND.VOC: plays a Creative Voice sound through the sound device,
// with its name, rate and length and a line of progress on the terminal;
// ends at the sound's end or on Esc. With BRELK_AUDIO=none, or when no
// sound device opens, it says so and ends at once.
//
// Exit codes, as voc2wav's: 0 played (or BRELK_AUDIO=none), 10 usage, 20 the
// sound cannot be read, 30 no sound device opens, 40 the sound is damaged or
// of a kind not played (only PCM of 8 or 16 bits is).
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/player.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/speaker/pcm.hpp"
#include "platform/speaker/speaker.hpp"
#include "sound/voc.hpp"

namespace {

constexpr long kMaxInputBytes = 64L << 20;
constexpr int kPollMs = 100;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || companions::refuses_dash("vocplay", argc, argv)) {
        std::fprintf(stderr, "Usage is vocplay sound.voc\n");
        return 10;
    }
    const std::string shown = dos::printable(argv[1]);
    std::vector<std::uint8_t> file;
    if (!dos::read_whole_file(argv[1], file, kMaxInputBytes)) {
        std::fprintf(stderr, "vocplay: cannot read %s\n", shown.c_str());
        return 20;
    }
    voc::Sound sound;
    if (std::string why = voc::decode(file, sound); !why.empty()) {
        std::fprintf(stderr, "vocplay: %s: %s\n", shown.c_str(), why.c_str());
        return 40;
    }
    if (sound.sample_rate == 0 || sound.data.empty()) {
        std::fprintf(stderr, "vocplay: %s: no sound in it\n", shown.c_str());
        return 40;
    }
    const std::size_t frame = static_cast<std::size_t>(sound.bits / 8 * sound.channels);
    const double total_s = static_cast<double>(sound.data.size() / frame) / sound.sample_rate;
    std::printf("%s: %u Hz, %d-bit, %s, %.1f s\n", shown.c_str(), sound.sample_rate, sound.bits,
                sound.channels == 1 ? "mono" : "stereo", total_s);
    if (const int code =
            companions::start_playing("vocplay", static_cast<int>(sound.sample_rate), sound.bits,
                                      sound.channels, sound.data.data(), sound.data.size());
        code >= 0)
        return code;
    const double bytes_per_s = static_cast<double>(frame) * sound.sample_rate;
    for (std::size_t left; (left = speaker::pcm_left()) > 0;) {
        companions::show_progress(
            (static_cast<double>(sound.data.size()) - static_cast<double>(left)) / bytes_per_s,
            total_s);
        if (keyboard::kbhit() && keyboard::getch() == 27) break;
        speaker::delay(kPollMs);
    }
    companions::end_playing(kPollMs, total_s);
    return 0;
}
