// A speaker for the probe programs: every tone is reported as a line
// "beep HZ" on standard error, so that tests can count the beeps. It stands
// in for the whole of platform/speaker, whose object is then not linked.
#pragma once

#include <cstdio>

#include "platform/speaker/speaker.hpp"

namespace speaker {

inline int g_probe_frequency = 0;

void sound(int frequency_hz) {
    g_probe_frequency = frequency_hz;
    std::fprintf(stderr, "beep %d\n", frequency_hz);
}
void nosound() {
    g_probe_frequency = 0;
}
void delay(int) {}
int current_frequency() {
    return g_probe_frequency;
}

}  // namespace speaker
