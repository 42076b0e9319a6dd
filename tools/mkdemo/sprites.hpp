// The sample's frames and sprites in the game's formats: a torch and a key
// as FME frames (coded and plain cells), a guard and a droid as WAX sprites
// with several actions and 32 views that share their sequences and frames.
#pragma once

#include "tools/mkdemo/art.hpp"

namespace mkdemo {

Bytes torch_fme();
Bytes key_fme();
Bytes guard_wax();
Bytes droid_wax();

}  // namespace mkdemo
