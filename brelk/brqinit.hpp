// BRELK's start-up: the run lock, its own directory, the command line, the
// settings of BRELK.INI and the locations of the game's four archives. Each
// routine returns normally or ends the program with its exit code; the lock
// file is removed on every way out that this run takes once it made it.
#pragma once

// The argument count main received; chk_cmdline looks at it.
extern int arg_count;

// Creates the lock file "brelk.run" in the current directory, exclusively,
// and registers its removal with the clean exit. 0 when a lock is there
// already (another BRELK runs); 1 otherwise, also when no lock could be made.
int create_lock();
// Deletes the lock file now (the normal end of main).
void remove_lock();

// golden_path and golden_path_drive from argv[0], made absolute against the
// current directory, symbolic links kept as they are. The DOS form
// ("C:\BRELK") is used when that directory is the current one and lies on
// a DOS drive; otherwise golden_path is the host path and
// golden_path_drive is empty.
void find_golden_path(const char* argv0);

void chk_cmdline();
void handle_ini();
// [DOS-EMULATOR]: how the command interpreter runs DOS programs (DOSBox).
void handle_dos_emulator();
void handle_locations();
