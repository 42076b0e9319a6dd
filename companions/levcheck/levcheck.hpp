// levcheck dark\NAME.LEV: the level's checks, with its .O and .INF beside it.
// One line a finding on standard output, "FILE:LINE: error: text" or
// "FILE:LINE: warning: text", sorted by file (LEV, O, INF) and line.
// Textures are looked for in textures\, brqplus\ and the textures.gob of the
// game's directory ([INSTALLED] DIR of BRELK.INI in the current directory,
// C:\DARK when it says none).
// Exit codes: 0 clean, 1 warnings only, 2 errors, 3 a file cannot be read
// (the LEV missing; any of the three too large or unreadable), 4 a wrong
// command line.
#pragma once

#include <functional>
#include <string>

namespace levcheck {

// A texture looker of the current directory's BRELK.INI, as levcheck uses.
std::function<bool(const std::string&)> texture_finder();

int levcheck_main(int argc, char** argv);

}  // namespace levcheck
