// One window for a session: the suite program that opens the window owns it
// (the host) and lends it to the suite programs it starts (guests), which
// find it through BRELK_SCREEN in the environment they inherit.
//
// The host listens only while a child runs, and serves its guests from the
// wait for that child, on the main thread that presents. The newest guest
// is in view: its graphics (or, outside them, the text screen) show in the
// window, and the window's keys and mouse go to it. When it ends, the
// host's own screen comes back.
//
// A guest draws as usual into its own screen; each frame is copied into the
// shared screen and the host told. It loads no SDL. A guest that cannot
// reach the host opens a window of its own.
#pragma once

#include <poll.h>

#include <vector>

#include "platform/share/host.hpp"

namespace bgi::host {

// This program owns a window: its children may share it.
void start();
// The end of the program: no more guests, the socket's directory removed.
void stop();
// A child is about to run: guests may come.
void child_starting();
// The child ended (or none runs): the guests go.
void child_ended();
// Adds what wakes the host when a guest needs it.
void watch(std::vector<pollfd>& fds);
// Takes guests and their frames; shows what changed.
void serve();
// The guest in view, or nullptr.
const share::Host::View* view();
// To the guest in view.
void send(share::Kind kind, int a = 0, int b = 0, int c = 0);

}  // namespace bgi::host

namespace bgi::guest {

// Graphics in window mode begin at width x height: true when the host's
// window takes them (from now on keys and mouse come from there).
bool attach(int width, int height);
bool attached();
// Shows the screen in the host's window.
void present();
// Graphics end: the text screen shows in the host's window.
void release();
// The end of the program.
void detach();

}  // namespace bgi::guest
