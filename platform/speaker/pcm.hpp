// Recorded sound through the sound device (SDL audio), beside the speaker's
// square wave: one sound at a time, queued whole and played in the
// background; SDL converts its rate and sample format to the device's.
// Nothing is played with BRELK_AUDIO=none or without a device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace speaker {

enum class PcmStart {
    playing,
    silenced,  // BRELK_AUDIO=none: the user asked for no sound
    failed,    // no device opens, or it takes no such sound
};

// Starts playing size bytes of samples: bits 8 (unsigned) or 16 (signed,
// little-endian), 1 or 2 channels interleaved, rate_hz samples a second.
// A sound already playing is stopped first.
PcmStart play_pcm(int rate_hz, int bits, int channels, const std::uint8_t* data, std::size_t size);
// Adds size more bytes of the same format to the sound playing, for sound
// made while it plays (music). False when none plays.
bool queue_pcm(const std::uint8_t* data, std::size_t size);
// Bytes of the sound still to be played; 0 once it has ended or was stopped.
std::size_t pcm_left();
// Stops the sound and closes its device.
void stop_pcm();

}  // namespace speaker
