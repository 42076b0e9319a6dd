// The PC speaker's square wave through SDL audio, and delay.
#include "platform/speaker/speaker.hpp"

#include "platform/frame/frame.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace speaker {
namespace {

constexpr int kSampleRate = 44100;
constexpr Sint16 kAmplitude = 3000;

// Written by sound and nosound, read by the audio thread in fill.
std::atomic<int> g_frequency{0};
enum class Device { Untried, Open, None };
Device g_device = Device::Untried;
SDL_AudioDeviceID g_id = 0;
double g_phase = 0.0;  // touched by the audio thread only

void fill(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<Sint16*>(stream);
    int samples = len / static_cast<int>(sizeof(Sint16));
    // Read once a buffer, so a new frequency is heard from the next buffer on.
    int f = g_frequency.load();
    for (int i = 0; i < samples; ++i) {
        if (f <= 0) {
            out[i] = 0;
            continue;
        }
        // The phase is the position within one period, from 0 to 1. At 441 Hz each sample adds
        // 0.01, so a period takes 100 samples, about half high and half low. It carries over
        // between buffers, which keeps the wave unbroken.
        g_phase += static_cast<double>(f) / kSampleRate;
        if (g_phase >= 1.0) g_phase -= static_cast<int>(g_phase);
        out[i] = g_phase < 0.5 ? kAmplitude : static_cast<Sint16>(-kAmplitude);
    }
}

// Standard error sent to /dev/null for a while: the sound libraries beneath
// SDL print their own complaints when a machine has no sound device, and a
// silent speaker is all that this means here.
class QuietStderr {
  public:
    // Flushing first sends text already buffered to the real standard error. If dup fails, nothing
    // is redirected, as there would be no way back.
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

bool open_device() {
    if (g_device != Device::Untried) return g_device == Device::Open;
    // Set before the attempts, so any failure below is final and later calls do not try again.
    g_device = Device::None;
    const char* audio = std::getenv("BRELK_AUDIO");
    if (audio && std::strcmp(audio, "none") == 0) return false;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = fill;
    SDL_AudioSpec have;
    // Allowing no changes lets fill rely on 44100 Hz mono Sint16, whatever the hardware uses.
    g_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_device = Device::Open;
    SDL_PauseAudioDevice(g_id, 0);
    return true;
}

}  // namespace

void sound(int frequency_hz) {
    if (frequency_hz <= 0) return;
    // Stored before the device opens, so the first buffer already carries the tone.
    g_frequency.store(frequency_hz);
    open_device();
}

void nosound() {
    // The device keeps running and fill writes zeros.
    g_frequency.store(0);
}

void delay(int delay_ms) {
    // Called even when there is no time to wait.
    frame::show();
    if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
}

int current_frequency() {
    return g_frequency.load();
}

}  // namespace speaker
