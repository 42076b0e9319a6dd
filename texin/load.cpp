// TEXIN's picture from its file.
#include "texin/load.hpp"

#include <cstdio>
#include <new>

#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

namespace texin {

namespace {

// Reads the whole file; the reason when that fails.
std::string read_file(int handle, FileBuffer& buffer) {
    const long length = dos::filelength(handle);
    if (length < 0) return "cannot be read";
    if (length > MAX_FILE_SIZE)
        return picture::reason("is %lld bytes long, more than the 536870912 read", length);
    if (length > buffer.capacity) {
        buffer.bytes = texture::allocate_unfilled_buffer(length);
        if (!buffer.bytes) throw std::bad_alloc();
        buffer.capacity = length;
    }
    buffer.size = texture::read_pieces(handle, buffer.bytes.get(), length, 1L << 20);
    if (buffer.size != length) return "cannot be read";
    return {};
}

}  // namespace

std::string load_picture(std::string_view name, FileBuffer& buffer, picture::Picture& out,
                         const std::function<void(std::span<const std::uint8_t>)>& read) {
    out = picture::Picture{};
    const int handle = dos::open(name, dos::RDONLY | dos::BINARY);
    if (handle < 0) return "cannot be opened";
    std::string wrong = read_file(handle, buffer);
    dos::close(handle);
    if (!wrong.empty()) return wrong;
    if (read) read({buffer.bytes.get(), static_cast<std::size_t>(buffer.size)});
    return picture::decode_in_place({buffer.bytes.get(), static_cast<std::size_t>(buffer.size)},
                                    out);
}

}  // namespace texin
