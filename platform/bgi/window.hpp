// The SDL2 window that shows the screen (the "window" backend).
#pragma once

#include <string>

namespace bgi::window {

// Opens the window for a width x height screen; false (with why) on failure.
bool open(int width, int height, std::string& why);
// Draws the screen into the window at the largest whole scale that fits.
void present();
void close();
bool is_open();

}  // namespace bgi::window
