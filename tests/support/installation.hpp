// A BRELK directory beside a small game installation, for running the built
// brelk as a user does, with a key script, the headless screen and its
// screenshots, and BRELK_COMMAND_LOG:
//
//   root/brelk      BRELK's directory (current when brelk runs): BRELK.INI,
//                   links to brelk and the companions it runs, copies of a
//                   stand-in for the user's programs, the working directories
//   root/c/DARK     the installation, C:\DARK ([DOS-DRIVES] C=../c), with the
//                   stand-in as the game
//   root/shots      the screenshots of the last run
//   root/commands.log, root/record.txt   the command lines of the last run,
//                   what the stand-ins wrote
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace test {

struct InstallationLayout {
    std::vector<std::string> directories;  // the working directories in BRELK's
    std::vector<std::string> programs;     // built programs linked into BRELK's directory
    fs::path standin;                      // the program standing in for the user's
    std::vector<std::string> standins;     // its names in BRELK's directory
    std::string tools;                     // [TOOLS] lines beyond EDIT and PAGE
    std::string drives;                    // [DOS-DRIVES] lines beyond C=../c
    std::string record_variable;           // tells the stand-in where its record goes
    std::string comspec;                   // the stand-in that is COMSPEC
};

class Installation {
  public:
    explicit Installation(InstallationLayout layout);

    fs::path root() const { return tmp_.path(); }
    fs::path brelk() const { return root() / "brelk"; }
    fs::path game() const { return root() / "c" / "DARK"; }
    fs::path record_file() const { return root() / "record.txt"; }

    // BRELK.INI: the standard one, with extra lines added at its end.
    void write_ini(const std::string& extra = "");
    // Runs brelk through its link in BRELK's directory with a key script.
    RunResult run(const std::string& keys, const std::vector<std::string>& args = {},
                  std::map<std::string, std::optional<std::string>> env = {}) const;
    // As run, with standard error joined to standard output in the order
    // written, as the text screen shows them.
    RunResult run_on_one_screen(const std::string& keys,
                                std::map<std::string, std::optional<std::string>> env = {}) const;
    // Starts brelk as run does and returns at once; without keys, it reads
    // its keys from the standard input the caller holds.
    Started start(const std::optional<std::string>& keys,
                  std::map<std::string, std::optional<std::string>> env = {}) const;

    // Every command line brelk passed to the command interpreter.
    std::vector<std::string> commands() const;
    // The screenshots taken during the last run, in order.
    std::vector<fs::path> screenshots() const;

  private:
    RunOptions options(const std::string& keys,
                       std::map<std::string, std::optional<std::string>> env) const;
    InstallationLayout layout_;
    TempDir tmp_;
};

}  // namespace test
