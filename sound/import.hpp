// Sounds brought into the game's form: any file libsndfile reads (WAV,
// FLAC, OGG, AIFF...) decoded from memory, its channels averaged, resampled
// with libsamplerate's best converter to a rate a VOC sound block states,
// and quantised to 8-bit unsigned samples; and those samples written as a
// Creative Voice file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace voc {

// Rates stated by a sound block's time constant tc: 1000000 / (256 - tc).
// The time constant whose rate lies nearest rate_hz (the higher rate on a tie).
int time_constant_for(double rate_hz);
// The rate a reader takes from time constant tc (whole hertz, as voc.cpp).
std::uint32_t rate_of_time_constant(int tc);

struct ImportOptions {
    double rate_hz = 0;  // the wanted rate; 0: the input's up to 22050 Hz, else 11025
    bool normalize = false;
};

struct Imported {
    std::uint32_t input_rate = 0;
    int input_channels = 0;
    int time_constant = 0;
    std::uint32_t rate = 0;             // the rate the VOC states
    std::vector<std::uint8_t> samples;  // 8-bit unsigned mono
    long clamped = 0;                   // samples beyond full scale, clamped
};

// Decodes the bytes of a sound file and converts them. An empty string, or
// what is wrong (a file libsndfile cannot read, no samples, too long).
std::string import_sound(const std::vector<std::uint8_t>& file, const ImportOptions& options,
                         Imported& out);

// The bytes of a Creative Voice file (version 1.10) holding the samples in
// one sound block at time constant tc, continued in blocks of type 2 when
// they exceed one block's 24-bit length.
std::vector<std::uint8_t> to_voc(int tc, const std::vector<std::uint8_t>& samples);

}  // namespace voc
