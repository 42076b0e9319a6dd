// The key script as one queue for all of the suite's processes.
//
// A program started with BRELK_KEYS moves the keys into a temporary file
// (removed again when that program ends), names it in BRELK_KEYS_FILE for
// the programs it starts and removes BRELK_KEYS from its environment; a
// program started with BRELK_KEYS_FILE (a test may set it) uses that file.
// Every key read takes the first key off the file under an exclusive lock
// (flock), so processes never read the same key twice. BRELK_KEYS set but
// empty is a script with no keys. A braced word naming no key is reported on
// standard error when its turn comes, and skipped.
#pragma once

#include "platform/keyboard/keynames.hpp"

namespace keyboard::script {

// True when a key script is in use for this process.
bool active();
// True when the queue holds at least one more key (reads nothing).
bool peek();
// Takes the first key off the queue; false when it is empty.
bool take(Key& out);

}  // namespace keyboard::script
