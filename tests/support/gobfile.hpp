// GOB archives laid out byte by byte in tests, independently of the suite's
// own writer and reader: header, the entries' data in order, then the
// directory; or any directory at all, for damaged archives. Also a repeatable
// stream of pseudo-random bytes for contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

struct GobEntry {
    std::string name;
    Bytes data;
    bool operator==(const GobEntry&) const = default;
};
using GobEntries = std::vector<GobEntry>;

// n bytes of a xorshift stream; the same seed gives the same bytes.
Bytes pattern(std::size_t n, unsigned seed);
// The bytes of a string.
Bytes bytes_of(const std::string& s);

// A well-formed archive of the entries. Names longer than 12 characters are
// cut to 12.
Bytes gob_bytes(const GobEntries& entries);
void write_gob(const std::filesystem::path& path, const GobEntries& entries);
// The entries in directory order; empty for a missing or damaged archive.
GobEntries read_gob(const Bytes& archive);
GobEntries read_gob(const std::filesystem::path& path);

// A directory slot as it is stored: offset, length and up to 13 name bytes
// (shorter names get zeros). Any values, as a damaged archive has them.
struct GobSlot {
    std::int64_t ix, len;
    std::string name;
};
// The magic, then MASTERX = masterx, and at masterx MASTERN = count and the
// slots; the bytes between are zeros and the file is at least `size` long.
Bytes gob_layout(std::int64_t masterx, std::int64_t count, const std::vector<GobSlot>& slots,
                 std::size_t size = 0);
// Puts data at `at`, growing the bytes as needed.
void place(Bytes& b, std::size_t at, const std::string& data);
// A little-endian 32-bit field, written (growing the bytes) and read.
void put32(Bytes& b, std::size_t at, std::int64_t value);
std::int32_t get32(const Bytes& b, std::size_t at);

}  // namespace test
