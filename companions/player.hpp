// What the sound players share: the start of the sound device with its
// messages, the progress line and the end.
#pragma once

#include <cstdio>
#include <string>

#include "platform/speaker/pcm.hpp"
#include "platform/speaker/speaker.hpp"

namespace companions {

// Starts playing the first samples. -1 when they play; else the player's
// exit code after its message: 0 when BRELK_AUDIO=none silenced the
// device, 30 when no sound device opens.
inline int start_playing(const char* program, int rate, int bits, int channels,
                         const std::uint8_t* data, std::size_t size) {
    switch (speaker::play_pcm(rate, bits, channels, data, size)) {
        case speaker::PcmStart::playing:
            return -1;
        case speaker::PcmStart::silenced:
            std::printf("BRELK_AUDIO=none: nothing played.\n");
            return 0;
        case speaker::PcmStart::failed:
            break;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s: no sound device opens: nothing played.\n", program);
    return 30;
}

// "\r[####......]  12.3 / 45.6 s" on standard output.
inline void show_progress(double done_s, double total_s) {
    constexpr int kBarWidth = 30;
    const int filled = total_s > 0 ? static_cast<int>(kBarWidth * done_s / total_s) : kBarWidth;
    std::string bar(static_cast<std::size_t>(filled < kBarWidth ? filled : kBarWidth), '#');
    bar.resize(kBarWidth, '.');
    std::printf("\r[%s] %5.1f / %.1f s", bar.c_str(), done_s, total_s);
    std::fflush(stdout);
}

// Ends playing: the device's own buffer still holds the last moment of the
// sound, given `last_ms` to play; then the progress line shows the whole.
inline void end_playing(int last_ms, double total_s) {
    speaker::delay(last_ms);
    speaker::stop_pcm();
    show_progress(total_s, total_s);
    std::printf("\n");
}

}  // namespace companions
