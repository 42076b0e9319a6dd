// The SDL2 window that shows the screen (the "window" backend).
#pragma once

#include <string>

namespace bgi::window {

// Opens the window for a width x height screen, or takes the open one up
// again for that mode; false (with why) on failure.
bool open(int width, int height, std::string& why);
// Graphics end: the window stays open for the next mode, its keys and mouse
// go back to the terminal's and the mouse driver's other sources.
void release();
// Draws the screen into the window at the largest whole scale that fits.
void present();
// Destroys the window (at the end of the program).
void close();
bool is_open();

}  // namespace bgi::window
