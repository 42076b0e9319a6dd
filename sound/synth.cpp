// FluidSynth driven by its own player on the sample clock.
#include "sound/synth.hpp"

#include <fluidsynth.h>

namespace music {
namespace {

// FluidSynth's messages are its own; the programs say what went wrong.
void quiet(int, const char*, void*) {}

// The log functions belong to the whole process, not to one synthesizer.
void silence_fluidsynth() {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quiet, nullptr);
}

}  // namespace

struct Synth::State {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<std::uint8_t> midi;
    bool playing = false;

    // The player uses the synth and the synth uses the settings, so they are deleted in the
    // reverse of the order they were made. The null checks cover a construction that stopped
    // halfway.
    ~State() {
        if (player) {
            fluid_player_stop(player);
            delete_fluid_player(player);
        }
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

Synth::Synth() : state_(std::make_unique<State>()) {
    silence_fluidsynth();
    State& s = *state_;
    s.settings = new_fluid_settings();
    if (!s.settings) return;
    fluid_settings_setnum(s.settings, "synth.sample-rate", kRate);
    // The player follows the samples rendered, not the wall clock.
    fluid_settings_setstr(s.settings, "player.timing-source", "sample");
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    // Made after the settings it reads. A null result is kept, and load_soundfont and start report
    // it.
    s.synth = new_fluid_synth(s.settings);
}

Synth::~Synth() = default;

std::string Synth::load_soundfont(const std::string& host_path) {
    if (!state_->synth) return "FluidSynth cannot start";
    // The last argument resets the channels' presets, so that they take their instruments from the
    // new font.
    if (fluid_synth_sfload(state_->synth, host_path.c_str(), 1) == FLUID_FAILED)
        return "not a SoundFont FluidSynth reads";
    return {};
}

std::string Synth::start(const std::vector<std::uint8_t>& midi) {
    State& s = *state_;
    if (!s.synth) return "FluidSynth cannot start";
    s.midi = midi;
    s.player = new_fluid_player(s.synth);
    if (!s.player) return "FluidSynth's player cannot start";
    if (fluid_player_add_mem(s.player, s.midi.data(), s.midi.size()) != FLUID_OK ||
        fluid_player_play(s.player) != FLUID_OK)
        return "FluidSynth's player does not take the MIDI data";
    s.playing = true;
    return {};
}

std::size_t Synth::render(std::int16_t* out, std::size_t frames) {
    State& s = *state_;
    if (!s.playing || frames == 0) return 0;
    // In steps of FluidSynth's own block, so that the end is found to 64 frames.
    constexpr std::size_t kStep = 64;
    std::size_t done = 0;
    while (done < frames) {
        // Asked before each step, so a tune that ends midway gives a short count; with playing
        // cleared, later calls return 0.
        if (fluid_player_get_status(s.player) != FLUID_PLAYER_PLAYING) {
            s.playing = false;
            break;
        }
        // The last step may be shorter: 100 frames are rendered as 64 and 36.
        const std::size_t n = frames - done < kStep ? frames - done : kStep;
        std::int16_t* at = out + 2 * done;
        // Both channels go to the same buffer, left from index 0 and right from index 1, each
        // moving on by 2, which interleaves them.
        if (fluid_synth_write_s16(s.synth, static_cast<int>(n), at, 0, 2, at, 1, 2) != FLUID_OK) {
            s.playing = false;
            break;
        }
        done += n;
    }
    return done;
}

}  // namespace music
