// Music rendered by FluidSynth into buffers: a General MIDI SoundFont, a
// Standard MIDI File played by FluidSynth's own player against the samples
// rendered (not the clock), so that a tune renders at full speed or in step
// with a sound device alike. Nothing here opens a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace music {

// The SoundFont of Debian's timgm6mb-soundfont package.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kSoundFontPackage = "timgm6mb-soundfont";
constexpr int kRate = 44100;

class Synth {
  public:
    Synth();
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Loads the SoundFont (a host path). An empty string, or what is wrong.
    std::string load_soundfont(const std::string& host_path);
    // Starts the tune: a Standard MIDI File already checked by midi::check.
    std::string start(const std::vector<std::uint8_t>& midi);
    // Renders at most `frames` stereo frames of 16-bit samples (left, right)
    // into out; fewer, and then 0, once the tune has ended.
    std::size_t render(std::int16_t* out, std::size_t frames);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace music
