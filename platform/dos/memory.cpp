// Large buffers made ready before their first use.
#include <sys/mman.h>

#include <cstdint>

#include "platform/dos/dos.hpp"

namespace dos {

void prepare_large_buffer(void* data, std::size_t bytes) {
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
#ifdef MADV_HUGEPAGE
    // The whole large pages inside the buffer.
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (begin + bytes) & ~(kLargePage - 1);
    if (data != nullptr && end > first)
        (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // Its pages made at once, in one call rather than one fault each. Only
    // advice: where the host refuses, the buffer works as before.
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t page = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kPage - 1);
    if (data != nullptr && last > page)
        (void)::madvise(reinterpret_cast<void*>(page), last - page, MADV_POPULATE_WRITE);
#endif
}

}  // namespace dos
