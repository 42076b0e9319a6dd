// The backup of what the writer replaces and the interpreter removes.
// Internal to platform/dos.
//
// Kept files go to `backup` in BRELK's directory (dos::brelk_directory), or
// to $XDG_DATA_HOME/brelk/backup (~/.local/share/brelk/backup) when the
// program read no BRELK.INI. Each keeping goes into a folder named for the
// local day and time, `2027-01-05_14-03-22` (`2027-01-05_14-03-22-001` and
// on when that folder holds the path already), with the file's path inside
// it:
// - below BRELK's directory: the path relative to it (`dark/HANGAR.INF`);
// - else on a mapped drive: the letter and the names below its root
//   (`C/DARK/DARK.GOB`);
// - else `host` and the absolute host path (`host/home/me/OUT.BM`).
// Not kept: the backup itself, the writer's temporaries, and the suite's
// scratch files: `temp` and `brqtest` of BRELK's directory, its `brelk.run`
// and `gobx$$$.bat`, the batch and `pullfile.exe` in a `gobdata\X.GOX`, and
// any `testlevl.gob`.
//
// Each folder lists what it holds in `.brelk-kept` (one record a kept path:
// its bytes, a blank, the path, a NUL). When a new folder is made, the
// records of all folders are read once and the oldest versions dropped:
// beyond the last `versions` of a path, then while the total exceeds the
// lesser of `bytes` and `free_percent` of the free space, never a path's
// newest version. The work is linear in the records, not in the files
// kept under a directory: a dropped version is moved into `.dropped` in one
// rename, and a detached process of the lowest priority deletes it there.
#pragma once

#include <cstdint>
#include <string>

namespace dos::detail {

struct BackupLimits {
    int versions = 10;
    std::uint64_t bytes = std::uint64_t{1} << 30;
    int free_percent = 10;
    // Dropped versions deleted by this process, not by one of its own, and
    // large trees sized on this thread alone (for a sandbox that starts no
    // process or thread).
    bool delete_here = false;
};
// For tests: the caps in force (the defaults above until set).
void set_backup_limits(const BackupLimits& limits);

// The backup folder's host path.
std::string backup_root();
// Where the file or directory of host path `host` is kept below a dated
// folder, or "" when it is not kept (scratch, the backup itself).
std::string backup_path_of(const std::string& host);

// Before the regular file `name` of directory handle `dir` (host path
// `host`) is replaced or removed: a hard link to it (a copy where no link
// can be made) is put in the backup. True when kept or not to be kept;
// false (errno set) when it could not be kept: the caller must leave the
// file as it is then.
bool keep_file(int dir, const std::string& name, const std::string& host);
// keep_file for the file at host path `host`.
bool keep_host_file(const std::string& host);
// Undoes the last keep_file of this thread (the change that followed
// failed): the kept link goes again.
void unkeep_last();

enum class Moved { kept, not_kept, failed };
// Removes the file or directory at host path `host` by moving it into the
// backup in one rename (a copy and removal across file systems). not_kept:
// nothing was done, as it is not to be kept (the caller removes it);
// failed (errno set): it is where it was.
Moved move_into_backup(const std::string& host);

}  // namespace dos::detail
