// The clean exit: one place where a program registers what must be undone
// before it ends (terminal mode, the window, a lock file). The cleanups run,
// newest first and each once, on a normal return from main, on clean_exit
// (closing the window, the end of a key script, any exit code of the program)
// and when a termination signal ended the program.
//
// Termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are only recorded by
// their handler, which also makes signal_fd() readable, so that a wait
// (for a key, for a program that runs) wakes up. The code that waits sees
// pending_signal() and calls end_by_signal(), which runs the cleanups outside
// the handler. A second termination signal while one is pending ends the
// process at once, without cleanups, so a program that never looks still
// ends.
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

// Installs the recording handlers (done by the first at_clean_exit too).
void catch_termination_signals();
// The termination signal received and not yet acted on, or 0.
int pending_signal();
// A descriptor that becomes readable when a termination signal arrives; -1
// before catch_termination_signals.
int signal_fd();
// Runs the cleanups, then ends the process as the pending signal would
// (SIGQUIT as SIGTERM does, without a core file).
[[noreturn]] void end_by_signal();

}  // namespace platform
