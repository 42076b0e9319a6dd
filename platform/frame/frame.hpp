// The moments at which the screen in view is brought up to date: every key
// wait, every delay and the start of every command. The graphics layer (or
// whatever shows the screen) sets the presenter; without one nothing happens.
//
// Waits that must keep the window going (its events, the text screen's
// output) go through here too: for terminal input and for a child's end.
#pragma once

#include <sys/types.h>

namespace frame {

using Presenter = void (*)();
// Set while something shows the screen in a window; nullptr ends that.
void set_presenter(Presenter presenter);
// Shows what changed since the last frame, if anything did.
void show();

// wake_fd (-1: none) ends a wait early when it becomes readable (a
// termination signal arrived).
struct Waits {
    // True once fd has input; false after wait_ms (-1: no limit) or on a wake.
    bool (*readable)(int fd, int wake_fd, int wait_ms);
    // As waitpid(pid, status, 0); -1 with errno EINTR on a wake.
    pid_t (*child)(pid_t pid, int* status, int wake_fd);
    // The terminal the programs started meanwhile take as their own.
    const char* (*terminal)();
    // A program is about to start; its end comes to child.
    void (*starting)();
};
// Set while a window's text screen is the terminal; nullptr ends that.
void set_waits(const Waits* waits);

// True while waits keep a window going (set_waits is in force).
bool waits_keep_window();
bool wait_readable(int fd, int wake_fd, int wait_ms);
pid_t wait_child(pid_t pid, int* status, int wake_fd);
// The terminal for a program about to start, or nullptr: the caller's own.
const char* child_terminal();
// Said just before a program starts, so that the window can be lent to it.
void child_starting();

}  // namespace frame
