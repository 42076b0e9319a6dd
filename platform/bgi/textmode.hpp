// The program's waits while it owns a window, with the text screen's share
// of them (textmode.cpp).
#pragma once

namespace bgi::textmode {

// The window opened (or the text screen started): waits serve it from now on.
void start();
// Graphics ended with the text screen in the window: it shows now.
void enter();
// Graphics again: the text screen is served but not shown.
void leave();
// The end: waits are plain again.
void stop();

}  // namespace bgi::textmode
