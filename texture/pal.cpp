// The PAL reader: the first 768 bytes into a zero-filled table.
#include "texture/pal.hpp"

#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace texture {

// All 256 entries are set even after a short read: a file of 300 bytes fills entries 0 to 99 and
// leaves the rest black. The count returned lets a caller notice.
long read_pal(int handle, Palette& palette) {
    std::array<std::uint8_t, PAL_SIZE> raw{};
    const long got = read_pieces(handle, raw.data(), PAL_SIZE);
    for (int i = 0; i < PAL_ENTRIES; ++i)
        palette[i] = PAL_ENTRY{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
    return got;
}

bool read_pal_file(std::string_view name, Palette& palette) {
    // Cleared before the open, so that no earlier colours remain when it fails.
    palette = Palette{};
    const int handle = dos::open(name, dos::RDONLY | dos::BINARY);
    if (handle < 0) return false;
    read_pal(handle, palette);
    dos::close(handle);
    return true;
}

// The reverse of read_pal; the levels go out unscaled.
std::array<std::uint8_t, PAL_SIZE> pal_bytes(const Palette& palette) {
    std::array<std::uint8_t, PAL_SIZE> raw{};
    for (int i = 0; i < PAL_ENTRIES; ++i) {
        raw[3 * i] = palette[i].red;
        raw[3 * i + 1] = palette[i].green;
        raw[3 * i + 2] = palette[i].blue;
    }
    return raw;
}

}  // namespace texture
