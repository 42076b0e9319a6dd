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
// Draws the screen into the window at the largest whole scale that fits:
// graphics while they are on, else the text screen when it is in use.
void present();
// Handles the window's pending events, waiting at most wait_ms for one.
void pump_events(int wait_ms);
// The descriptor of the display's connection (X11 or Wayland), readable
// when events come: a wait that also waits on it wakes for the window's
// keys at once. Valid after pump_events(0), which leaves nothing read off
// it unhandled; -1 without a window or for a display of another kind.
int event_fd();
// Closing the window ends the program through the clean exit with code 0;
// a handler set here is called first, in the event's place (nullptr: none).
using CloseHandler = void (*)();
void set_close_handler(CloseHandler handler);
// Destroys the window (at the end of the program).
void close();
bool is_open();

}  // namespace bgi::window
