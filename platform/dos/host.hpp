// What the host allows a program: the room for the arguments of a program
// it starts, the processors it may run on.
#pragma once

#include <cstddef>

namespace dos {

// The bytes the host allows the arguments and environment of a program
// started, or 0 when it does not tell.
std::size_t argument_room();
// The processors this process may run on, at least 1.
unsigned usable_processors();

}  // namespace dos
