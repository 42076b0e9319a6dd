// The clean exit: one place where a program registers what must be undone
// before it ends (terminal mode, the window, a lock file). The cleanups run,
// newest first and each once, on a normal return from main, on clean_exit
// (closing the window, the end of a key script, any exit code of the program)
// and on SIGINT, SIGTERM and SIGHUP.
#pragma once

namespace platform {

using Cleanup = void (*)();

// Registers fn; registering the same function twice keeps one entry.
void at_clean_exit(Cleanup fn);
// Removes fn again (a cleanup whose job is done, such as a deleted lock file).
void cancel_clean_exit(Cleanup fn);
// Runs the cleanups now (each at most once for the process).
void run_cleanups();
// Runs the cleanups, flushes the C streams and ends the process with code.
[[noreturn]] void clean_exit(int code);

}  // namespace platform
