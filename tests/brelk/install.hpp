// A BRELK directory with a small game installation, for running the built
// brelk as a user does: BRELK.INI, links to brelk and the archive tools,
// stand-ins for the editor, pager, COMSPEC and the game (recorder), the
// working directories, and the game's four archives on drive C.
//
//   root/brelk      BRELK's directory (current when brelk runs)
//   root/c/DARK     the installation, C:\DARK ([DOS-DRIVES] C=../c)
//   root/cd/dark    the CD's archive directory, drive E (E=../cd)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"

namespace brelk_test {

namespace fs = std::filesystem;

using test::Bytes;
using Entries = test::GobEntries;
using test::pattern;
using test::write_gob;

// The entries of each archive of the installation.
Entries dark_entries();      // JEDI.LVL, TEXT.MSG, OUTPOST (no .CMP), RIDGE
Entries textures_entries();  // ZWALL.BM, AWALL.BM, MWALL.BM in this order
Entries sprites_entries();
Entries sounds_entries();
// The entry's bytes, by name.
Bytes entry(const Entries& entries, const std::string& name);

class Install {
  public:
    Install();

    fs::path root() const { return tmp_.path(); }
    fs::path brelk() const { return root() / "brelk"; }
    fs::path game() const { return root() / "c" / "DARK"; }
    fs::path cd() const { return root() / "cd" / "dark"; }

    // BRELK.INI: the standard one, with extra lines added at its end.
    void write_ini(const std::string& extra = "");
    // Runs brelk through its link in BRELK's directory with a key script.
    test::RunResult run(const std::string& keys, const std::vector<std::string>& args = {},
                        std::map<std::string, std::optional<std::string>> env = {}) const;

    // Starts brelk as run does and returns at once; without keys, it reads
    // its keys from the standard input the caller holds.
    test::Started start(const std::optional<std::string>& keys,
                        std::map<std::string, std::optional<std::string>> env = {}) const;

    // Every command line brelk passed to the command interpreter.
    std::vector<std::string> commands() const;
    // The record the stand-in programs wrote (see recorder.cpp).
    std::string record() const;
    // The screenshots taken during the last run, in order.
    std::vector<fs::path> screenshots() const;

  private:
    test::RunOptions options(const std::string& keys,
                             std::map<std::string, std::optional<std::string>> env) const;
    test::TempDir tmp_;
};

}  // namespace brelk_test
