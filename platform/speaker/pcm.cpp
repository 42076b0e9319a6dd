// Recorded sound queued to the SDL audio device, one sound at a time.
#include "platform/speaker/pcm.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace speaker {
namespace {

// Nonzero while a device is open, and with it one reference on SDL's audio subsystem is held;
// stop_pcm gives both back.
SDL_AudioDeviceID g_pcm = 0;

}  // namespace

PcmStart play_pcm(int rate_hz, int bits, int channels, const std::uint8_t* data, std::size_t size) {
    // Stopping comes before any check, so a call that ends silenced or failed also leaves no
    // earlier sound playing.
    stop_pcm();
    const char* audio = std::getenv("BRELK_AUDIO");
    if (audio && std::strcmp(audio, "none") == 0) return PcmStart::silenced;
    if (rate_hz <= 0 || (bits != 8 && bits != 16) || channels < 1 || channels > 2)
        return PcmStart::failed;
    if (size > 0xFFFFFFFFu) return PcmStart::failed;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return PcmStart::failed;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate_hz;
    want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    want.callback = nullptr;  // samples are queued
    g_pcm = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (g_pcm == 0) {
        // stop_pcm would return at once here, the handle being 0, so the subsystem reference is
        // given back directly.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return PcmStart::failed;
    }
    if (size > 0 && SDL_QueueAudio(g_pcm, data, static_cast<Uint32>(size)) != 0) {
        stop_pcm();
        return PcmStart::failed;
    }
    // SDL opens a device paused; the samples are queued first so that they are there when it
    // starts.
    SDL_PauseAudioDevice(g_pcm, 0);
    return PcmStart::playing;
}

bool queue_pcm(const std::uint8_t* data, std::size_t size) {
    if (!g_pcm || size > 0xFFFFFFFFu) return false;
    return size == 0 || SDL_QueueAudio(g_pcm, data, static_cast<Uint32>(size)) == 0;
}

std::size_t pcm_left() {
    // Reaching 0 does not close the device: queue_pcm can still add samples until stop_pcm.
    return g_pcm ? SDL_GetQueuedAudioSize(g_pcm) : 0;
}

void stop_pcm() {
    if (!g_pcm) return;
    SDL_CloseAudioDevice(g_pcm);
    g_pcm = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace speaker
