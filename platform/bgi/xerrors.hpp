// What the X server may answer to the window's own event traffic.
#pragma once

namespace bgi::window {

// Lets an event sent to a window that is already gone pass without ending
// the program. SDL wakes its event wait by sending an event to the window
// from a second connection to the server; the server may take the window's
// destruction from the first connection before it, and Xlib's default
// handler of the error ends the program with exit code 1. Every other error
// goes on to the handler before. Called before SDL starts its video, so that
// the handler SDL puts back at its end is this one. Nothing without X11.
void forgive_events_to_gone_windows();

}  // namespace bgi::window
