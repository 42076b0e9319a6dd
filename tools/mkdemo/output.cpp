// Writing the sample's plain files and GOB archives.
#include "tools/mkdemo/output.hpp"

#include <cstdio>

#include "platform/dos/dos.hpp"

namespace mkdemo {
namespace {

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Through the one writer: a file is replaced whole or left as it was.
    std::FILE* out = dos::create_host_file(path.string());
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (!written) {
        dos::discard(out);
        return false;
    }
    return std::fclose(out) == 0;
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    return write_file(path, Bytes(text.begin(), text.end()));
}

// Header (magic, directory offset), the entries' data in order, then the
// directory: a count and 21-byte entries (offset, length, 13-byte name).
std::string write_archive(const std::filesystem::path& path,
                          const std::vector<NamedFile>& entries) {
    Bytes gob = {'G', 'O', 'B', 0x0A, 0, 0, 0, 0};
    Bytes dir;
    put32(dir, static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        if (e.name.empty() || e.name.size() > 12) return "bad entry name " + e.name;
        put32(dir, static_cast<std::uint32_t>(gob.size()));
        put32(dir, static_cast<std::uint32_t>(e.bytes.size()));
        Bytes name(13, 0);
        std::copy(e.name.begin(), e.name.end(), name.begin());
        dir.insert(dir.end(), name.begin(), name.end());
        gob.insert(gob.end(), e.bytes.begin(), e.bytes.end());
    }
    std::uint32_t at = static_cast<std::uint32_t>(gob.size());
    for (int i = 0; i < 4; ++i) gob[4 + i] = static_cast<std::uint8_t>(at >> (8 * i));
    gob.insert(gob.end(), dir.begin(), dir.end());
    if (!write_file(path, gob)) return "cannot write " + path.string();
    return {};
}

}  // namespace mkdemo
