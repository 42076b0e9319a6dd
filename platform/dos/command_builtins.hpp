// The built-in commands of the interpreter: a table from name to handler,
// where aliases (md and mkdir, del and erase, ...) share one handler.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/command_parse.hpp"

namespace dos::cmd {

// Where a command reads and writes: host file descriptors, owned by the
// caller.
struct Io {
    int in = 0;
    int out = 1;
    int err = 2;
};

// Writes all of `text` to fd; false when it cannot.
bool put(int fd, std::string_view text);
// One line of complaint on the command's error stream.
void say(const Io& io, std::string_view line);
// Everything that can be read from fd.
std::string read_all(int fd);

// A switch of a built-in ("/B", "/Y"): a word starting with "/" that names no
// existing file and holds no further separator or wildcard.
bool is_switch(std::string_view word);

// Returns the command's result: 0 when it did its work, 1 when not.
using Handler = int (*)(const Command& command, const Io& io);

// The handler of a built-in command (name in any case), or nullptr.
Handler find_builtin(std::string_view name);

// "X:" alone: makes drive X current.
bool is_drive_change(const Command& command);
int drive_change(const Command& command, const Io& io);

// The handlers that work on files (command_files.cpp).
int copy_command(const Command& command, const Io& io);
int del_command(const Command& command, const Io& io);
int deltree_command(const Command& command, const Io& io);
int md_command(const Command& command, const Io& io);
int rd_command(const Command& command, const Io& io);
int move_command(const Command& command, const Io& io);
int ren_command(const Command& command, const Io& io);

}  // namespace dos::cmd
