// Command lines of BRELK: a template filled with values into the 127-byte
// command buffer and passed to the command interpreter.
//
//   run_command("dir /B %s\\*.pal | sort > temp\\pals.$$$", pa_data_dir);
//   run_command("%-2.2s", df_inst_dir);
//   run_command(call_editor, "BRELK.INI");
//
// Templates are printf-style: %s, %d, %i, %u, %x, %X, %c and %% with flags,
// width and precision ("%-2.2s"). The values travel with their types, so a
// template from BRELK.INI that asks for more values than it is given, or for
// a conversion of its own, is refused instead of reading what is not there.
//
// A value that would change what the command does is refused: one holding
// `|`, `<` or `>` (a file name from a listing or an archive, a typed
// directory, a level name) would add a pipe or a redirection. A line longer
// than the buffer holds is refused too, rather than cut. A refused command is
// not run; one line naming the value goes to standard error, or to the
// `refused` of on_command_failures, and the caller carries on, as it does
// after any failed command.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

#include "brelk/state.hpp"

// One value for a template: a text or a number.
struct CommandValue {
    CommandValue(const char* text) : text(text ? text : ""), is_text(true) {}
    CommandValue(const std::string& text) : text(text.c_str()), is_text(true) {}
    CommandValue(int n) : number(n) {}
    CommandValue(long n) : number(n) {}
    CommandValue(char c) : number(static_cast<unsigned char>(c)) {}

    const char* text = "";
    long number = 0;
    bool is_text = false;
};

// Fills `tmpl` with `values` into `out` (size bytes, terminator included).
// Returns true when the line fits and no value is refused; otherwise false,
// `out` holds the empty line and `why` the one-line reason.
bool format_command(char* out, std::size_t size, std::string& why, const char* tmpl,
                    std::span<const CommandValue> values);
inline bool format_command(char* out, std::size_t size, std::string& why, const char* tmpl,
                           std::initializer_list<CommandValue> values) {
    return format_command(out, size, why, tmpl, std::span(values.begin(), values.size()));
}

// What becomes of failures (set by BRELK's frame once its menus run):
// `failed` hears of a program that ended with a non-zero status or of a
// command that could not be found or run (with the line the interpreter
// said for it, if any), `refused` of a line refused (its reason, printable).
struct CommandFailures {
    void (*failed)(const std::string& said);
    void (*refused)(const std::string& why);
};
void on_command_failures(const CommandFailures* failures);

// Formats into a COMMAND_SIZE buffer and passes the line to dos::system.
// Returns the result of system, or -1 when the command was refused (after
// printing the reason on standard error).
int run_command_list(const char* tmpl, std::initializer_list<CommandValue> values);

template <class... Values>
int run_command(const char* tmpl, const Values&... values) {
    return run_command_list(tmpl, {CommandValue(values)...});
}
