// The mains of the archive programs that BRELK's extraction runs: their
// programs call them, and BRELK's command interpreter runs them inside its
// own process when the program a command finds is the installed one. Each
// returns its exit code and leaves nothing behind, so it can run again.
#pragma once

namespace companions {

int arclist_main(int argc, char** argv);
int pullfile_main(int argc, char** argv);

}  // namespace companions
