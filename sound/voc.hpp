// Creative Voice (.VOC) sounds decoded to PCM, and PCM written as a WAV file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voc {

struct Sound {
    std::uint32_t sample_rate = 0;
    int bits = 8;  // 8 (unsigned samples) or 16 (signed little-endian)
    int channels = 1;
    std::vector<std::uint8_t> data;  // the samples as the WAV stores them
};

// Decodes a whole VOC file held in memory. Returns an empty string on
// success, else what is wrong. Only plain PCM (8-bit unsigned, 16-bit
// signed) is taken; silence blocks become silent samples; repeats are played
// once (a loop count in a file must not make the output grow without end).
std::string decode(const std::vector<std::uint8_t>& file, Sound& out);

// The bytes of a RIFF WAVE file holding the sound.
std::vector<std::uint8_t> to_wav(const Sound& sound);

}  // namespace voc
