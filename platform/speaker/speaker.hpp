// The PC speaker: sound (on at a frequency), nosound (off) and delay.
//
// The tone is a square wave played through SDL audio, opened the first time
// a sound is wanted. Without an audio device, or with BRELK_AUDIO=none, the
// speaker is silent; delay waits all the same. The device stays open until
// the process ends (closing it is no job for a signal handler).
#pragma once

namespace speaker {

// Turns the speaker on at frequency_hz (ignored when not positive).
void sound(int frequency_hz);
// Turns it off.
void nosound();
// Waits delay_ms milliseconds (nothing for 0 or less).
void delay(int delay_ms);

// The frequency sounding now, 0 when off (for tests and diagnostics).
int current_frequency();

}  // namespace speaker
