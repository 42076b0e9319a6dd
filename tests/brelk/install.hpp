// The BRELK installation of the main menu and archive tests: links to brelk
// and the archive tools, the recorder standing in for the editor, pager,
// COMSPEC and the game, and the game's four archives on drive C:
//
//   root/brelk      BRELK's directory (current when brelk runs)
//   root/c/DARK     the installation, C:\DARK ([DOS-DRIVES] C=../c)
//   root/cd/dark    the CD's archive directory, drive E (E=../cd)
#pragma once

#include <string>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/installation.hpp"
#include "tests/support/support.hpp"

namespace brelk_test {

namespace fs = std::filesystem;

using Entries = test::GobEntries;
using test::Bytes, test::pattern, test::write_gob;

// The entries of each archive of the installation.
Entries dark_entries();      // JEDI.LVL, TEXT.MSG, OUTPOST (no .CMP), RIDGE
Entries textures_entries();  // ZWALL.BM, AWALL.BM, MWALL.BM in this order
Entries sprites_entries();
Entries sounds_entries();
// The entry's bytes, by name.
Bytes entry(const Entries& entries, const std::string& name);

class Install : public test::Installation {
  public:
    Install();

    fs::path cd() const { return root() / "cd" / "dark"; }
    // The record the stand-in programs wrote (see recorder.cpp).
    std::string record() const;
};

}  // namespace brelk_test
