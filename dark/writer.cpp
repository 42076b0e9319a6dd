// A new archive written through the one writer: the header, the entries'
// data one after another, then the directory; the archive replaces the old
// one at the close, and a failure leaves the old one as it was.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

namespace dark {

namespace {

// Data is gathered into pieces this large before it is written: a quarter
// of a MiB writes a large archive as fast as a whole one, in less memory.
constexpr std::size_t kBufferBytes = 1 << 18;
constexpr long long kMaxOffset = std::numeric_limits<std::int32_t>::max();

bool write_all(int f, const void* data, unsigned long size) {
    return dos::write(f, data, size) == static_cast<long>(size);
}

}  // namespace

ArchiveWriter::~ArchiveWriter() {
    abandon();
}

bool ArchiveWriter::fail(std::string message) {
    error_ = std::move(message);
    abandon();
    return false;
}

bool ArchiveWriter::flush() {
    bool ok = write_all(handle_, buffer_.get(), buffered_);
    buffered_ = 0;
    return ok;
}

void ArchiveWriter::abandon() {
    buffered_ = 0;
    if (handle_ >= 0) {
        dos::discard(handle_);
        handle_ = -1;
    }
}

bool ArchiveWriter::begin(std::string_view archive) {
    abandon();
    archive_ = std::string(archive);
    entries_.clear();
    error_.clear();
    offset_ = GOB_BEGIN_SIZE;
    buffered_ = 0;
    if (!buffer_) {
        // Not zero-filled: only bytes read into it are written out.
        buffer_.reset(new (std::nothrow) char[kBufferBytes]);
        if (!buffer_) return fail("there is no memory to write " + archive_);
    }
    handle_ = dos::open(archive_, dos::RDWR | dos::CREAT | dos::TRUNC | dos::BINARY);
    if (handle_ < 0) return fail("cannot create " + archive_);
    // The header's MASTERX is filled in when the directory's place is known.
    GOB_BEGIN begin{GOB_MAGIC, 0};
    unsigned char bytes[GOB_BEGIN_SIZE];
    encode(begin, bytes);
    if (!write_all(handle_, bytes, sizeof bytes)) return fail("cannot write " + archive_);
    return true;
}

bool ArchiveWriter::add(std::string_view name, int source, std::int32_t& length, long size) {
    length = 0;
    if (handle_ < 0) return fail("no archive is being written");
    if (name.empty() || name.size() >= static_cast<std::size_t>(GOB_NAME_SIZE))
        return fail("the name " + escape_name(name) + " does not fit an entry");
    GOB_INDEX_ENTRY entry;
    std::memcpy(entry.NAME.data(), name.data(), name.size());
    entry.IX = offset_;

    // The file's length says where its data ends, so no read is spent on
    // finding the end; a source without a length is read until it ends.
    if (size < 0) size = dos::filelength(source);
    long long total = 0;
    while (size <= 0 || total < size) {
        if (buffered_ == kBufferBytes && !flush()) return fail("cannot write " + archive_);
        unsigned long room = static_cast<unsigned long>(kBufferBytes - buffered_);
        if (size > 0) room = static_cast<unsigned long>(std::min<long long>(room, size - total));
        long got = dos::read(source, buffer_.get() + buffered_, room);
        if (got < 0) return fail("cannot read the file for " + escape_name(name));
        if (got == 0) break;
        total += got;
        if (offset_ + total > kMaxOffset) return fail("the archive would pass 2 GiB");
        buffered_ += static_cast<std::size_t>(got);
    }
    entry.LEN = static_cast<std::int32_t>(total);
    offset_ = static_cast<std::int32_t>(offset_ + total);
    entries_.push_back(entry);
    length = entry.LEN;
    return true;
}

bool ArchiveWriter::finish() {
    if (handle_ < 0) return fail("no archive is being written");
    long long end = static_cast<long long>(offset_) + 4 +
                    static_cast<long long>(entries_.size()) * GOB_INDEX_ENTRY_SIZE;
    if (end > kMaxOffset) return fail("the archive would pass 2 GiB");
    if (!flush()) return fail("cannot write " + archive_);

    // The directory after the data: MASTERN and the entries, gathered in
    // the buffer the data went through.
    if (dos::lseek(handle_, offset_, SEEK_SET) != offset_) return fail("cannot write " + archive_);
    const std::uint32_t n = static_cast<std::uint32_t>(entries_.size());
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer_.get());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>((n >> (8 * i)) & 0xff);
    buffered_ = 4;
    for (const GOB_INDEX_ENTRY& entry : entries_) {
        if (kBufferBytes - buffered_ < GOB_INDEX_ENTRY_SIZE && !flush())
            return fail("cannot write " + archive_);
        unsigned char bytes[GOB_INDEX_ENTRY_SIZE];
        encode(entry, bytes);
        std::memcpy(out + buffered_, bytes, sizeof bytes);
        buffered_ += sizeof bytes;
    }
    if (!flush()) return fail("cannot write " + archive_);

    GOB_BEGIN begin{GOB_MAGIC, offset_};
    unsigned char head[GOB_BEGIN_SIZE];
    encode(begin, head);
    if (dos::lseek(handle_, 0, SEEK_SET) != 0 || !write_all(handle_, head, sizeof head))
        return fail("cannot write " + archive_);

    int h = handle_;
    handle_ = -1;
    if (dos::close(h) != 0) return fail("cannot write " + archive_);
    return true;
}

}  // namespace dark
