// Checked reading of an archive: the directory as far as it lies in the
// file, the lookup of a name, and the copy of one entry's data.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

namespace dark {

namespace {

// A larger piece asked of copy_entry is cut to this.
constexpr std::int32_t kMaxCopyPiece = 16 << 20;
// Index entries read at a time.
constexpr int kIndexChunk = 1024;
// The kernel's unit of copying, and the size from which an entry whose data
// start inside one goes through reads and writes instead.
constexpr std::int32_t kPageBytes = 4096;
constexpr std::int32_t kLargeEntryBytes = 1 << 20;

}  // namespace

bool is_regular_file(std::string_view path) {
    return dos::is_regular_file(path);
}

std::int32_t readable_entries(std::int32_t masterx, std::int32_t mastern, long file_size) {
    if (masterx < 0 || mastern <= 0) return 0;
    long long room = static_cast<long long>(file_size) - masterx - 4;
    if (room < 0) return 0;
    long long fit = room / GOB_INDEX_ENTRY_SIZE;
    return static_cast<std::int32_t>(std::min<long long>(mastern, fit));
}

bool data_in_file(const GOB_INDEX_ENTRY& entry, long file_size) {
    if (entry.IX < 0 || entry.LEN < 0) return false;
    return static_cast<long long>(entry.IX) + entry.LEN <= file_size;
}

bool walk_directory(int f, Directory& dir,
                    const std::function<bool(const GOB_INDEX_ENTRY&)>& visit) {
    dir = Directory{};
    dir.file_size = dos::filelength(f);
    if (dir.file_size < 0) return false;

    unsigned char head[GOB_BEGIN_SIZE] = {};
    dos::lseek(f, 0, SEEK_SET);
    long got = dos::read(f, head, sizeof head);
    GOB_BEGIN begin;
    decode(head, begin);
    dir.magic_ok = got >= 4 && begin.GOB_MAGIC == GOB_MAGIC;
    if (got < GOB_BEGIN_SIZE) begin.MASTERX = 0;
    dir.MASTERX = begin.MASTERX;
    if (!dir.magic_ok) return true;

    if (dir.MASTERX >= 0 && static_cast<long long>(dir.MASTERX) + 4 <= dir.file_size) {
        unsigned char count[4] = {};
        dos::lseek(f, dir.MASTERX, SEEK_SET);
        if (dos::read(f, count, sizeof count) == 4) {
            dir.MASTERN = static_cast<std::int32_t>(static_cast<std::uint32_t>(count[0]) |
                                                    (static_cast<std::uint32_t>(count[1]) << 8) |
                                                    (static_cast<std::uint32_t>(count[2]) << 16) |
                                                    (static_cast<std::uint32_t>(count[3]) << 24));
        }
    }

    std::int32_t n = readable_entries(dir.MASTERX, dir.MASTERN, dir.file_size);
    if (n <= 0) return true;
    auto buffer = std::make_unique<unsigned char[]>(kIndexChunk * GOB_INDEX_ENTRY_SIZE);
    dos::lseek(f, static_cast<long>(dir.MASTERX) + 4, SEEK_SET);
    std::int32_t left = n;
    while (left > 0) {
        int chunk = static_cast<int>(std::min<std::int32_t>(left, kIndexChunk));
        unsigned long want = static_cast<unsigned long>(chunk) * GOB_INDEX_ENTRY_SIZE;
        long read = dos::read(f, buffer.get(), want);
        if (read <= 0) break;
        int whole = static_cast<int>(read / GOB_INDEX_ENTRY_SIZE);
        for (int i = 0; i < whole; ++i) {
            unsigned char bytes[GOB_INDEX_ENTRY_SIZE];
            std::copy_n(buffer.get() + i * GOB_INDEX_ENTRY_SIZE, GOB_INDEX_ENTRY_SIZE, bytes);
            GOB_INDEX_ENTRY entry;
            decode(bytes, entry);
            if (!visit(entry)) return true;
        }
        // The file shrank while being read: keep what came whole.
        if (static_cast<unsigned long>(read) != want) break;
        left -= chunk;
    }
    return true;
}

bool read_directory(int f, Directory& dir) {
    std::vector<GOB_INDEX_ENTRY> entries;
    bool read = walk_directory(f, dir, [&](const GOB_INDEX_ENTRY& e) {
        if (entries.empty())
            entries.reserve(static_cast<std::size_t>(
                readable_entries(dir.MASTERX, dir.MASTERN, dir.file_size)));
        entries.push_back(e);
        return true;
    });
    dir.entries = std::move(entries);
    return read;
}

int find_entry(const Directory& dir, std::string_view name) {
    // Compared in place: no string is made for each entry.
    if (name.size() > static_cast<std::size_t>(GOB_NAME_SIZE)) return -1;
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const auto& n = dir.entries[i].NAME;
        if (std::memcmp(n.data(), name.data(), name.size()) == 0 &&
            (name.size() == n.size() || n[name.size()] == 0))
            return static_cast<int>(i);
    }
    return -1;
}

PieceCopy copy_pieces(int archive, long long at, std::int32_t length, int out, char* buffer,
                      std::int32_t piece) {
    if (at < 0 || length < 0 || piece <= 0) return PieceCopy::short_archive;
    std::int32_t left = length;
    for (;;) {
        const std::int32_t n = std::min(left, piece);
        if (dos::read_at(archive, buffer, static_cast<unsigned long>(n), at) != n)
            return PieceCopy::short_archive;
        if (dos::write(out, buffer, static_cast<unsigned long>(n)) != n)
            return PieceCopy::short_output;
        if (n < piece) return PieceCopy::done;
        at += n;
        left -= n;
    }
}

bool copy_entry(int archive, const GOB_INDEX_ENTRY& entry, int out, std::string& error,
                std::int32_t piece_bytes) {
    if (entry.LEN < 0 || entry.IX < 0) {
        error = "its offset or length is negative";
        return false;
    }
    // The kernel copies from the entry's offset without the data passing
    // through the process; where it cannot (another file system, a pipe, an
    // output opened for appending), reads and writes go on from there. BRELK's
    // own extraction keeps its fixed 32768-byte blocks instead (extract.cpp).
    long long at = entry.IX;
    std::int32_t left = entry.LEN;
    // The kernel's copy moves page-sized pieces: from data that does not
    // start on a page (entries follow an 8-byte header and each other), every
    // page of the output takes two pieces, and a large entry goes faster
    // through the reads and writes below.
    const bool off_page = entry.IX % kPageBytes != 0 && entry.LEN >= kLargeEntryBytes;
    while (left > 0 && !off_page) {
        long n = dos::copy_range(archive, at, out, static_cast<unsigned long>(left));
        if (n > 0) {
            left -= static_cast<std::int32_t>(n);
            continue;
        }
        if (n == 0) {
            error = "the archive ends inside its data";
            return false;
        }
        if (n == dos::kCannotCopy) break;
        error = "it cannot be written whole";
        return false;
    }
    if (left == 0) return true;

    piece_bytes = std::clamp(piece_bytes, std::int32_t{1}, kMaxCopyPiece);
    // One buffer for every copy of the thread, of the largest piece asked
    // for: threads that copy at once each read into their own. Not
    // zero-filled, since only bytes read into it are written out.
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::int32_t buffer_bytes = 0;
    if (buffer_bytes < piece_bytes) {
        buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(piece_bytes)]);
        buffer_bytes = buffer ? piece_bytes : 0;
        if (!buffer) {
            error = "there is no memory for its copy buffer";
            return false;
        }
    }
    switch (copy_pieces(archive, at, left, out, buffer.get(), piece_bytes)) {
        case PieceCopy::done:
            return true;
        case PieceCopy::short_archive:
            error = "the archive ends inside its data";
            return false;
        case PieceCopy::short_output:
            break;
    }
    error = "it cannot be written whole";
    return false;
}

}  // namespace dark
