// The moments at which the screen in view is brought up to date: every key
// wait, every delay and the start of every command. The graphics layer (or
// whatever shows the screen) sets the presenter; without one nothing happens.
#pragma once

namespace frame {

using Presenter = void (*)();
// Set while something shows the screen in a window; nullptr ends that.
void set_presenter(Presenter presenter);
// Shows what changed since the last frame, if anything did.
void show();

}  // namespace frame
