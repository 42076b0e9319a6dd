// The command interpreter: DOS's `system` on a Linux host.
//
// A command line is carried out in this process, never by /bin/sh, so that a
// drive change or "cd" stays in force for the program and for the commands
// after it, as under DOS.
//
// - Words are split at blanks and tabs; there is no quoting. `> file`,
//   `>> file` and `< file` redirect (blanks around the sign optional); `|`
//   joins commands: the left side runs to completion into a buffer, which is
//   then fed to the right side. `NUL` is the null device. Nothing else is
//   special: `;`, `&`, `&&`, `$` and quotes are ordinary characters.
// - Built-in commands: `X:`, cd/chdir, dir (/B, DOS wildcards), sort, copy,
//   del/erase, deltree, md/mkdir, rd/rmdir, move, ren/rename, type, echo, rem.
// - A command naming a .BAT file runs the file's lines, one by one, through
//   this interpreter (with the redirections of the command that started it).
// - Other commands are programs, found in the one lookup order of
//   command_lookup.hpp. A host program is started with an argument vector, in
//   the host directory that the DOS current directory stands for, standard
//   input inherited, standard output and error as redirected. An argument in
//   DOS form or naming an existing file is passed as its host path; any other
//   argument (switches such as /r or -utestlevl.gob) is passed unchanged. A
//   DOS program runs in DOSBox (dosbox.hpp) with its arguments as written.
// - A command that cannot be found or run prints one line on standard error
//   and gives a non-zero result.
// - BRELK_COMMAND_LOG=file appends every line that `system` receives, exactly
//   as received, to that file (a host path; give it absolute, since the
//   current directory moves), a regular file appended to without following
//   a link. A null line is logged as the interpreter run.
//
// A program started while graphics or the terminal's raw mode are on is the
// caller's business: leave them first.
#pragma once

#include <string_view>

#include <string>

namespace dos {

// How DOS programs are run: the [DOS-EMULATOR] section of BRELK.INI, which
// the caller reads and hands over.
struct DosEmulator {
    // The DOSBox program (a name looked up on PATH, or a path), optionally
    // followed by options of its own, separated by blanks. Empty: DOS
    // programs are not run.
    std::string command = "dosbox";
    // A dosbox.conf passed with -conf; empty for none.
    std::string config;
    // DOSBox closes when the program ends; false: it stays open for the user.
    bool exit = true;
    // Set when the settings could not be taken as they are; DOS programs
    // are then refused with this reason.
    std::string error;
};

// Takes the emulator setting for the rest of the run. A relative CONFIG
// counts from the current directory at this call.
void set_dos_emulator(const DosEmulator& emulator);

// Carries out one command line. Returns the result of the last command: 0 for
// success, the exit code of a program (128 + signal number when a signal
// ended it), 1 for a failed built-in, 126 for a program that could not be
// started, 127 for a command that was not found. The empty line does nothing
// and gives 0. A null line runs the user's command interpreter, `comspec()`.
int system(const char* line);

// What the last `system` call found of its programs (built-ins aside), for a
// caller that shows failures: a program that ended with a non-zero status,
// and a command that was not found or could not be started.
struct Outcome {
    bool program_failed = false;
    bool not_run = false;
    std::string message;  // the line said for the last command not run, printable
};
Outcome last_outcome();

// True when standard error goes where standard output goes (one terminal,
// one pipe or file): a line on either shows with the other.
bool errors_join_output();

namespace cmd {
struct Io;
// Runs the lines of a batch file's text, as running the file does, with io
// as the streams of its commands. Returns the result of the last line.
int run_batch_lines(std::string_view text, const Io& io);
}  // namespace cmd

// The user's command interpreter: COMSPEC, else SHELL, else "/bin/sh". It is
// run as a program, by exec, like any other command.
const char* comspec();

}  // namespace dos
