// Reading TEXIN's picture: the whole file into memory, then decoded as the
// BMP or PNG its first bytes say it is, a plain PNG row by row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "picture/picture.hpp"

namespace texin {

// A file of up to this many bytes goes into the BMP buffer; a larger one
// gets a buffer of its own size.
constexpr long BMP_BUFFER_SIZE = 150000;
// Larger files are refused.
constexpr long MAX_FILE_SIZE = 512L << 20;

struct FileBuffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    long capacity = 0;
    long size = 0;
};

// Reads the whole of name into buffer (growing it when needed). Returns an
// empty string, or what is wrong with the file (for "<name> <reason>").
// Throws std::bad_alloc when memory runs out.
std::string read_picture_file(std::string_view name, FileBuffer& buffer);

// Decodes the bytes of buffer into out, as picture::decode does, telling
// before (when given) the bytes first; a PNG that picture::read_plain_png_rows
// reads goes to png instead (by_rows set, out left empty). The same verdict
// either way.
std::string decode_picture(const FileBuffer& buffer, picture::PlainRows& png, bool& by_rows,
                           picture::Picture& out,
                           const std::function<void(std::span<const std::uint8_t>)>& before = {});

}  // namespace texin
