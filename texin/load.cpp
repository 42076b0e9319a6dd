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
    // Both refusals here return before buffer.size is set, so after them it still holds the size
    // from an earlier read.
    const long length = dos::filelength(handle);
    if (length < 0) return "cannot be read";
    if (length > MAX_FILE_SIZE)
        return picture::reason("is %lld bytes long, more than the 536870912 read", length);
    // A buffer that is already large enough is reused. A larger one replaces it without copying,
    // as the read below overwrites the contents anyway.
    if (length > buffer.capacity) {
        buffer.bytes = texture::allocate_unfilled_buffer(length);
        if (!buffer.bytes) throw std::bad_alloc();
        buffer.capacity = length;
    }
    buffer.size = texture::read_pieces(handle, buffer.bytes.get(), length, 1L << 20);
    // The buffer was handed over unfilled, so a short read has to be refused: the bytes past its
    // end would be leftovers, not file data.
    if (buffer.size != length) return "cannot be read";
    return {};
}

}  // namespace

std::string read_picture_file(std::string_view name, FileBuffer& buffer) {
    const int handle = dos::open(name, dos::RDONLY | dos::BINARY);
    if (handle < 0) return "cannot be opened";
    std::string wrong = read_file(handle, buffer);
    dos::close(handle);
    return wrong;
}

std::string decode_picture(const FileBuffer& buffer, picture::PlainRows& png, bool& by_rows,
                           picture::Picture& out,
                           const std::function<void(std::span<const std::uint8_t>)>& before) {
    // Cleared first, so that the row-by-row return below cannot leave an earlier picture in out.
    out = picture::Picture{};
    // The span ends at size, not capacity, because a reused buffer can hold bytes of a longer file
    // after this one.
    const std::span<const std::uint8_t> file(buffer.bytes.get(),
                                             static_cast<std::size_t>(buffer.size));
    const bool is_png = picture::kind_of(file) == picture::Kind::Png;
    by_rows = is_png && picture::read_plain_png_rows(file, png);
    if (by_rows) return {};
    if (before) before(file);
    // decode_png would try the rows' reading again.
    return is_png ? picture::decode_png_by_libpng(file, out) : picture::decode(file, out);
}

}  // namespace texin
