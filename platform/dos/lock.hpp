// A lock file marking a run of a program (BRELK's brelk.run): made
// exclusively, so that of two runs started together only one gets it, and
// removed only by the process that made it while the name still stands for
// the file it made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

struct LockFile {
    std::string host;  // the host path it was made at; "" when none was made
    long owner = 0;    // the process that made it
    std::uint64_t device = 0, inode = 0;
};

// Makes a new regular file at host path `host` holding `text`, never
// through a link planted at the name. 1 when it was made (lock filled in;
// lock.host stays "" when its identity cannot be told, and then nothing
// removes it), 0 when the name is taken, -1 when it cannot be made.
int make_lock_file(const std::string& host, std::string_view text, LockFile& lock);

// Removes the file of make_lock_file when called in the process that made it
// and the name (not followed) still stands for that file; forgets it then.
void remove_lock_file(LockFile& lock);

}  // namespace dos
