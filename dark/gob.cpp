// The access routines of the archive format, on handles of platform/dos.
#include <cstdio>
#include <cstring>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "platform/exit/exit.hpp"

namespace dark {

// Converts the archive's header and index records between little-endian bytes and structs, and
// reads, patches and seeks within an archive through its open handle. Records are taken apart byte
// by byte through get32 and put32, so neither struct padding nor the machine's byte order reaches
// the file. The master getters and setters note the handle's position, go to their field and seek
// back, while the object and entry routines work at the current position and move it. POS is
// indexed by slot and not by handle, so one slot used for two files keeps only the later position.
std::int32_t POS[POS_SLOTS] = {};

namespace {

std::int32_t get32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // overflow an int. Bytes 2C 01 00 00 give 0x12C, 300.
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) |
                      (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void put32(std::int32_t value, unsigned char* p) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

// Reads the 8-byte header at offset 0; a short read leaves zeros.
GOB_BEGIN read_begin(int f) {
    unsigned char bytes[GOB_BEGIN_SIZE] = {};
    dos::lseek(f, 0, SEEK_SET);
    dos::read(f, bytes, sizeof bytes);
    GOB_BEGIN begin;
    decode(bytes, begin);
    return begin;
}

// Leaves the handle just past the four bytes; the setters that call this seek back themselves.
void write32_at(int f, long offset, std::int32_t value) {
    unsigned char bytes[4];
    put32(value, bytes);
    dos::lseek(f, offset, SEEK_SET);
    dos::write(f, bytes, sizeof bytes);
}

// Checks the first bytes of a file against a magic of `compare` bytes,
// reading `size` bytes as the format's record does.
int starts_with(std::string_view filename, const char* magic, int compare, int size) {
    // size may not exceed GOB_BEGIN_SIZE, the room in bytes. A file that cannot be opened gives
    // the same 0 as a wrong magic.
    int f = dos::open(filename, dos::RDONLY | dos::BINARY);
    if (f < 0) return 0;
    char bytes[GOB_BEGIN_SIZE] = {};
    dos::lseek(f, 0, SEEK_SET);
    long got = dos::read(f, bytes, static_cast<unsigned long>(size));
    dos::close(f);
    // The count is tested too, so a file shorter than the magic fails; for is_lev three bytes are
    // enough, though four are asked for.
    return got >= compare && std::memcmp(bytes, magic, static_cast<std::size_t>(compare)) == 0;
}

// Does not return, so save_pos and rest_pos index POS only with a slot in range.
[[noreturn]] void pos_error(const char* routine) {
    std::printf("\n%s : POS number error. Aborting...\n", routine);
    platform::clean_exit(POS_ERROR_EXIT);
}

}  // namespace

void decode(const unsigned char (&bytes)[GOB_BEGIN_SIZE], GOB_BEGIN& out) {
    for (int i = 0; i < 4; ++i) out.GOB_MAGIC[i] = static_cast<char>(bytes[i]);
    out.MASTERX = get32(bytes + 4);
}

void encode(const GOB_BEGIN& in, unsigned char (&bytes)[GOB_BEGIN_SIZE]) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(in.GOB_MAGIC[i]);
    put32(in.MASTERX, bytes + 4);
}

// IX lies at byte 0, LEN at 4 and NAME from 8. The whole name field is copied, with or without an
// ending zero.
void decode(const unsigned char (&bytes)[GOB_INDEX_ENTRY_SIZE], GOB_INDEX_ENTRY& out) {
    out.IX = get32(bytes);
    out.LEN = get32(bytes + 4);
    for (int i = 0; i < GOB_NAME_SIZE; ++i) out.NAME[i] = static_cast<char>(bytes[8 + i]);
}

void encode(const GOB_INDEX_ENTRY& in, unsigned char (&bytes)[GOB_INDEX_ENTRY_SIZE]) {
    put32(in.IX, bytes);
    put32(in.LEN, bytes + 4);
    for (int i = 0; i < GOB_NAME_SIZE; ++i) bytes[8 + i] = static_cast<unsigned char>(in.NAME[i]);
}

int is_gob(std::string_view filename) {
    return starts_with(filename, GOB_MAGIC.data(), 4, GOB_BEGIN_SIZE);
}

int is_lev(std::string_view filename) {
    return starts_with(filename, "LEV", 3, 4);
}

// Gives the place of the first index entry, just past the 4-byte count at MASTERX: 1000 gives
// 1004.
std::int32_t get_master_index(int f) {
    long here = dos::lseek(f, 0, SEEK_CUR);
    GOB_BEGIN begin = read_begin(f);
    dos::lseek(f, here, SEEK_SET);
    // Wraps as the 32-bit sum does, without overflowing.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(begin.MASTERX) + 4u);
}

std::int32_t get_master_entries(int f) {
    long here = dos::lseek(f, 0, SEEK_CUR);
    GOB_BEGIN begin = read_begin(f);
    unsigned char bytes[4] = {};
    // After a failed seek the count stays 0; reading anyway would take bytes from where read_begin
    // left the handle.
    if (dos::lseek(f, begin.MASTERX, SEEK_SET) >= 0) dos::read(f, bytes, sizeof bytes);
    dos::lseek(f, here, SEEK_SET);
    return get32(bytes);
}

void set_magic(int f, const std::array<char, 4>& mm) {
    long here = dos::lseek(f, 0, SEEK_CUR);
    dos::lseek(f, 0, SEEK_SET);
    dos::write(f, mm.data(), mm.size());
    dos::lseek(f, here, SEEK_SET);
}

void set_master_index(int f, std::int32_t mi) {
    long here = dos::lseek(f, 0, SEEK_CUR);
    write32_at(f, 4, mi);
    dos::lseek(f, here, SEEK_SET);
}

// Finds the count's place from the header in the file, so set_master_index has to come first.
void set_master_entries(int f, std::int32_t me) {
    long here = dos::lseek(f, 0, SEEK_CUR);
    GOB_BEGIN begin = read_begin(f);
    // A negative MASTERX names no place in the file: nothing is written.
    if (begin.MASTERX >= 0) write32_at(f, begin.MASTERX, me);
    dos::lseek(f, here, SEEK_SET);
}

void seek_master_index(int f) {
    std::int32_t at = get_master_index(f);
    dos::lseek(f, at, SEEK_SET);
}

void seek_object(int f, std::int32_t offset) {
    dos::lseek(f, offset, SEEK_SET);
}

long get_object(int f, void* ptr, std::int32_t size) {
    // A negative size would become a huge unsigned count in the cast below.
    if (size <= 0) return 0;
    return dos::read(f, ptr, static_cast<unsigned long>(size));
}

long set_object(int f, const void* ptr, std::int32_t size) {
    if (size <= 0) return 0;
    return dos::write(f, ptr, static_cast<unsigned long>(size));
}

void save_pos(int f, int mem) {
    if (mem < 0 || mem >= POS_SLOTS) pos_error("save_pos");
    POS[mem] = static_cast<std::int32_t>(dos::lseek(f, 0, SEEK_CUR));
}

// A slot not yet saved holds 0, which leads to the start of the file.
void rest_pos(int f, int mem) {
    if (mem < 0 || mem >= POS_SLOTS) pos_error("rest_pos");
    dos::lseek(f, POS[mem], SEEK_SET);
}

// A partial record at the end of the file gives false and leaves entry unchanged.
bool read_index_entry(int f, GOB_INDEX_ENTRY& entry) {
    unsigned char bytes[GOB_INDEX_ENTRY_SIZE];
    if (dos::read(f, bytes, sizeof bytes) != GOB_INDEX_ENTRY_SIZE) return false;
    decode(bytes, entry);
    return true;
}

bool write_index_entry(int f, const GOB_INDEX_ENTRY& entry) {
    unsigned char bytes[GOB_INDEX_ENTRY_SIZE];
    encode(entry, bytes);
    return dos::write(f, bytes, sizeof bytes) == GOB_INDEX_ENTRY_SIZE;
}

}  // namespace dark
