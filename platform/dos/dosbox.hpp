// DOS programs run in DOSBox, on the interpreter's drives.
//
// Every mapped drive is mounted at its letter, and DOSBox starts in the
// interpreter's current drive and directory; a current directory on no
// mapped drive, or below one but with a name DOS cannot write, is mounted at
// the first letter from C that the drives leave free, and so is a program's
// own directory that no mounted drive shows. The program is named by its
// DOS path and gets its arguments as they are. Nothing of a command line
// reaches DOSBox's own shell as more than one command: arguments and mount
// paths holding < > | " %, a control character, mount paths over 400 bytes
// and a command tail over 126 bytes are refused, and DOSBox itself is
// started with an argument vector.
//
// DOSBox sees only what BRELK gives it: the user's own settings (-userconf),
// the [DOS-EMULATOR] CONFIG file when set, and last a configuration of
// BRELK's whose [autoexec] holds the mounts and the commands (DOSBox runs
// the [autoexec] lines of each in that order). That configuration lies in a
// private directory (mode 0700, removed when DOSBox has ended), which is
// DOSBox's current directory, so no dosbox.conf of a game or mod directory
// is read. Headless (BRELK_VIDEO=headless) DOSBox gets SDL's dummy video and
// audio drivers and always closes when the program ends.
#pragma once

#include <array>
#include <memory>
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

// A directory of its own under TMPDIR (or /tmp), mode 0700, for BRELK's
// configuration of DOSBox, which goes with the directory when the last
// owner lets go (a directory DOSBox left files in stays). path() is "" when
// none could be made, and error() the errno of why.
class PrivateDir {
  public:
    PrivateDir();
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    const std::string& path() const { return path_; }
    int error() const { return error_; }

  private:
    std::string path_;
    int error_ = 0;
};

// How DOSBox is started: its argument vector (argv[0] as the setting names
// it), the variables added to its environment, BRELK's configuration (the
// text of the file named after the last -conf), and the directory DOSBox
// starts in, which `keep` holds until the launch is dropped.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string config;
    std::string dir;
    std::shared_ptr<PrivateDir> keep;
};

// The start of the DOS program at host path `program` with `words` as its
// arguments, with BRELK's configuration to be written at host path
// `own_config`, the last argument (dir and keep are left empty), or nothing with `error` saying
// why it cannot be run.
std::optional<Launch> dosbox_launch(const DosEmulator& emulator, const DosMachine& machine,
                                    const std::string& program,
                                    const std::vector<std::string>& words, bool headless,
                                    const std::string& own_config, std::string& error);

// dosbox_launch with the emulator setting in force (set_dos_emulator), the
// current machine and BRELK_VIDEO, BRELK's configuration written in a new
// private directory, and the emulator found on PATH when it is named
// without a directory (from the current directory when by a relative path).
std::optional<Launch> dos_program_launch(const std::string& program,
                                         const std::vector<std::string>& words, std::string& error);

}  // namespace dos::cmd
