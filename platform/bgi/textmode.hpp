// The text screen's share of the program's waits (textmode.cpp).
#pragma once

namespace bgi::textmode {

// The text screen was started: waits serve it from now on.
void start();
// Graphics ended with the text screen in the window: it shows now.
void enter();
// Graphics again: the text screen is served but not shown.
void leave();
// The end: waits are plain again.
void stop();

}  // namespace bgi::textmode
