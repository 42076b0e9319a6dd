// DOS programs run in DOSBox, on the interpreter's drives.
//
// Every mapped drive is mounted at its letter, and DOSBox starts in the
// interpreter's current drive and directory; a current directory on no
// mapped drive, or below one but with a name DOS cannot write, is mounted at
// the first letter from C that the drives leave free, and so is a program's
// own directory that no mounted drive shows. The program is named by its
// DOS path and gets its arguments as they are. Nothing of a command line
// reaches DOSBox's own shell as more than one command: arguments and mount
// paths holding < > | " %, a control character, or a command tail over 126
// bytes are refused, and DOSBox itself is started with an argument vector.
// Headless (BRELK_VIDEO=headless) it gets SDL's dummy video and audio
// drivers and always closes when the program ends.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/system.hpp"

namespace dos::cmd {

// The drives and the current directory a DOS program is started on.
struct DosMachine {
    std::array<std::string, 26> roots;  // host roots of the mapped drives, "" when not mapped
    char drive = 0;                     // the current drive, 0 when on none
    std::vector<std::string> dir;       // the current directory's names below its root
    std::string cwd;                    // the current directory's host path
};

// The interpreter's drives and current directory now.
DosMachine current_machine();

// How DOSBox is started: its argument vector (argv[0] as the setting names
// it) and the variables added to its environment.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
};

// The start of the DOS program at host path `program` with `words` as its
// arguments, or nothing with `error` saying why it cannot be run.
std::optional<Launch> dosbox_launch(const DosEmulator& emulator, const DosMachine& machine,
                                    const std::string& program,
                                    const std::vector<std::string>& words, bool headless,
                                    std::string& error);

// dosbox_launch with the emulator setting in force (set_dos_emulator), the
// current machine, BRELK_VIDEO, and the emulator found on PATH when it is
// named without a directory.
std::optional<Launch> dos_program_launch(const std::string& program,
                                         const std::vector<std::string>& words, std::string& error);

}  // namespace dos::cmd
