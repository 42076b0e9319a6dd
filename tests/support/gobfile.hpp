// GOB archives laid out byte by byte in tests, independently of the suite's
// own writer and reader: header, the entries' data in order, then the
// directory. Also a repeatable stream of pseudo-random bytes for contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;
using GobEntries = std::vector<std::pair<std::string, Bytes>>;

// n bytes of a xorshift stream; the same seed gives the same bytes.
Bytes pattern(std::size_t n, unsigned seed);
// Names longer than 12 characters are cut to 12.
void write_gob(const std::filesystem::path& path, const GobEntries& entries);
// The entries in directory order; empty for a missing or damaged archive.
GobEntries read_gob(const std::filesystem::path& path);

}  // namespace test
