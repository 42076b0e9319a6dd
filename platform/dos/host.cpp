/*
 * Asks the system anew at each call, turning failure into a usable fallback.
 */
#include "platform/dos/host.hpp"

#include <sched.h>
#include <unistd.h>

namespace dos {

std::size_t argument_room() {
    long room = ::sysconf(_SC_ARG_MAX);
    return room > 0 ? static_cast<std::size_t>(room) : 0;
}

unsigned usable_processors() {
    cpu_set_t cpus;
    // Fails too when the kernel's mask is wider than cpu_set_t.
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    int count = CPU_COUNT(&cpus);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace dos
