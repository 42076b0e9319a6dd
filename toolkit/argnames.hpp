// File names from the command line, checked against the buffers that the
// programs keep them in.
#pragma once

#include <cstddef>
#include <string_view>

// True when `name` fits `capacity` characters. A longer one is refused with a
// message on standard output rather than cut: the cut name would open or write
// another file (an output cut back to the input's own name, for one).
bool name_fits(std::string_view name, std::size_t capacity);
// True when `name` is an existing regular file; else says "NAME doesn't
// exist!" as the texture tools do for a missing input. A FIFO or a device is
// never opened, so nothing waits on it.
bool input_exists(std::string_view name);
