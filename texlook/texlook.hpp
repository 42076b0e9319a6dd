// TEXLOOK: shows one BM texture with a PAL palette on a 256-colour graphics
// screen, waits for a key, and on any key but Esc adds two status lines and
// waits for one more.
//
// Exit codes: 0 shown, 10 BRELK.INI missing, 20 usage, 30 the BM or the
// palette missing, 60 no memory for the image, 70 settings without a
// coherent driver, mode or palette, or graphics that cannot be started.
#pragma once

#include "viewer/viewer.hpp"

namespace texlook {

using viewer::EXIT_MISSING;
using viewer::EXIT_NO_INI;
using viewer::EXIT_NO_MEMORY;
using viewer::EXIT_SETTINGS;
using viewer::EXIT_USAGE;

// The whole program; argv[0] is the program's name.
int texlook_main(int argc, const char* const* argv);

}  // namespace texlook
