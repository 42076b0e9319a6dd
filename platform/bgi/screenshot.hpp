// Screenshots on key waits: BRELK_SCREENSHOTS=dir writes NNNN-program.png.
#pragma once

#include <string>

namespace bgi {

// Writes the next numbered screenshot when BRELK_SCREENSHOTS names a
// directory and graphics are on; reports a failure on standard error.
void take_screenshot();
// The running program's file name (from /proc/self/exe), else "brelk".
std::string program_name();

}  // namespace bgi
