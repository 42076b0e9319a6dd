// Large pages for large buffers.
#include <sys/mman.h>

#include <cstdint>

#include "platform/dos/dos.hpp"

namespace dos {

void prefer_large_pages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // The whole large pages inside the buffer.
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (begin + bytes) & ~(kLargePage - 1);
    if (data == nullptr || end <= first) return;
    // Only advice: where the host has no large pages the buffer works as before.
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace dos
