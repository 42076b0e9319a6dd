// The command lines BRELK's [L] [T] Test level hands to the command
// interpreter for level OUTPOST packed into testlevl.gob (TEST_AS_GOB=1)
// with the installation at C:\DARK: the level's files and the resources
// gathered in brqtest and bundled, the archive copied into the installation,
// then the game started there on it. The menu tests check that BRELK writes
// them, the interpreter's tests what they do.
#pragma once

#include <string>
#include <vector>

namespace test {

inline const std::vector<std::string> kPackedOutpostTest = {
    "del brqtest\\*.*",
    "copy dark\\OUTPOST.* brqtest",
    "copy dark\\jedi.lvl brqtest",
    "copy dark\\text.msg brqtest",
    "copy dark\\*.3do brqtest",
    "copy textures\\*.bm brqtest",
    "copy sprites\\*.fme brqtest",
    "copy sprites\\*.wax brqtest",
    "copy sounds\\*.voc brqtest",
    "copy sounds\\*.gmd brqtest",
    "copy brqplus\\*.* brqtest",
    "BUNDLER BRQTEST testlevl.gob",
    "copy testlevl.gob C:\\DARK",
    "del brqtest\\*.*",
    "del testlevl.gob",
    "C:",
    "cd \\DARK",
    "dark -utestlevl.gob",
};

}  // namespace test
