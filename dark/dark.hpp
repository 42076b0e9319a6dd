// GOB archives: the file layout, the access routines that read and write its
// parts through handles of platform/dos, and the checked helpers the archive
// tools and BRELK's extraction share.
//
// Layout (all numbers little-endian, offsets and lengths 32-bit signed, from
// the start of the file):
//   0          4   GOB_MAGIC  'G' 'O' 'B' 0x0A
//   4          4   MASTERX    offset of the master index
//   MASTERX    4   MASTERN    number of entries
//   MASTERX+4  21 × MASTERN   GOB_INDEX_ENTRY records (IX, LEN, NAME[13])
// The entries' data lie anywhere else in the file. Records are read and
// written field by field; nothing relies on the host's struct layout.
//
// The routines of the archive format (is_gob ... rest_pos) keep the DOS
// behaviour: no errors reported, the position kept where the table says.
// Short reads leave the values 0. get_object and set_object also return the
// bytes moved, so that callers can tell a short file. The checked helpers
// below them bound every walk by the file's size, so that a damaged header
// never makes anything allocate or loop beyond what the file holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dark {

// ---- Records ----------------------------------------------------------------

constexpr int GOB_BEGIN_SIZE = 8;
constexpr int GOB_INDEX_ENTRY_SIZE = 21;
constexpr int GOB_NAME_SIZE = 13;  // at most 12 characters and the terminator
constexpr int POS_SLOTS = 100;     // slots 0 to 99
// One get_object/set_object call under DOS moves at most this many bytes.
constexpr std::int32_t MAX_OBJECT_BYTES = 65535;
// The exit code of save_pos and rest_pos on a bad slot (a parent sees 15).
constexpr int POS_ERROR_EXIT = 9999;

inline constexpr std::array<char, 4> GOB_MAGIC = {'G', 'O', 'B', '\x0a'};

struct GOB_BEGIN {
    std::array<char, 4> GOB_MAGIC{};
    std::int32_t MASTERX = 0;
};

struct GOB_INDEX_ENTRY {
    std::int32_t IX = 0;
    std::int32_t LEN = 0;
    std::array<char, GOB_NAME_SIZE> NAME{};
};

// The saved file positions, all 0 at program start.
extern std::int32_t POS[POS_SLOTS];

// Byte images of the records (little-endian, no gaps).
void decode(const unsigned char (&bytes)[GOB_BEGIN_SIZE], GOB_BEGIN& out);
void encode(const GOB_BEGIN& in, unsigned char (&bytes)[GOB_BEGIN_SIZE]);
void decode(const unsigned char (&bytes)[GOB_INDEX_ENTRY_SIZE], GOB_INDEX_ENTRY& out);
void encode(const GOB_INDEX_ENTRY& in, unsigned char (&bytes)[GOB_INDEX_ENTRY_SIZE]);

// ---- Access routines ----------------------------------------------------------

// 1 when the file starts with the GOB magic / with 'L', 'E', 'V'; else 0
// (also when it cannot be opened or is shorter than the magic).
int is_gob(std::string_view filename);
int is_lev(std::string_view filename);

// MASTERX + 4, the offset of the first index entry. Position kept.
std::int32_t get_master_index(int f);
// MASTERN. Position kept.
std::int32_t get_master_entries(int f);
// Writes the 4 bytes of mm at offset 0. Position kept.
void set_magic(int f, const std::array<char, 4>& mm);
// Writes mi as MASTERX (offset 4). Position kept.
void set_master_index(int f, std::int32_t mi);
// Writes me as MASTERN, at the offset MASTERX holds. Position kept.
void set_master_entries(int f, std::int32_t me);
// Moves the position to the first index entry.
void seek_master_index(int f);
// Moves the position to offset, from the start of the file.
void seek_object(int f, std::int32_t offset);
// One read / write of size bytes at the current position; the bytes moved,
// or -1. A negative size moves nothing.
long get_object(int f, void* ptr, std::int32_t size);
long set_object(int f, const void* ptr, std::int32_t size);
// Store the position of f in slot mem / move f back to it. A slot outside 0
// to 99 prints a message and ends the program with exit code 9999.
void save_pos(int f, int mem);
void rest_pos(int f, int mem);

// ---- Checked helpers ----------------------------------------------------------

// True when the path names an existing regular file: what may be opened and
// read to its end without waiting (no directory, pipe or device).
bool is_regular_file(std::string_view path);

// Reads one 21-byte index entry at the current position; false on a short read.
bool read_index_entry(int f, GOB_INDEX_ENTRY& entry);
bool write_index_entry(int f, const GOB_INDEX_ENTRY& entry);

// The entry's name: the bytes up to the terminator, or all 13 when there is none.
std::string entry_name(const GOB_INDEX_ENTRY& entry);
// A name that may be used as a file name in the current directory and as a
// word of a command line: 1 to 12 characters that dos::is_safe_name accepts.
// The entry form also wants the terminator inside the 13 bytes.
bool is_plain_name(std::string_view name);
bool is_plain_name(const GOB_INDEX_ENTRY& entry);
// A DOS 8.3 name: 1 to 8 characters, optionally a full stop and 1 to 3 more,
// of the characters DOS allows in names (no blanks, no wildcards).
bool is_dos_83_name(std::string_view name);
// The name in upper case, as DOS stores names (ASCII letters only).
std::string upper_name(std::string_view name);
// The name for messages: printable ASCII as it is, a backslash doubled,
// every other byte as \xHH.
std::string escape_name(std::string_view name);

// The number of index entries that lie wholly inside a file of file_size
// bytes: MASTERN, cut to what fits; 0 when MASTERN is negative or the index
// lies outside the file. A directory walk reads at most this many.
std::int32_t readable_entries(std::int32_t masterx, std::int32_t mastern, long file_size);
// True when the entry's data (IX, LEN) lie inside a file of file_size bytes.
bool data_in_file(const GOB_INDEX_ENTRY& entry, long file_size);

// An archive's header and the part of its directory that lies in the file.
struct Directory {
    long file_size = 0;
    bool magic_ok = false;
    std::int32_t MASTERX = 0;
    std::int32_t MASTERN = 0;              // as the header says
    std::vector<GOB_INDEX_ENTRY> entries;  // the readable ones, in directory order
};
// Reads the header and the readable entries of an open archive. False when
// the file cannot be read at all (not even its size).
bool read_directory(int f, Directory& dir);
// Reads the header as read_directory does and walks the readable entries
// once, in directory order, without keeping them: visit gets each in turn
// until it returns false. dir.entries stays empty.
bool walk_directory(int f, Directory& dir,
                    const std::function<bool(const GOB_INDEX_ENTRY&)>& visit);

// The first entry named exactly name, or -1.
int find_entry(const Directory& dir, std::string_view name);

// The one copy loop of an entry's data: `length` bytes from offset `at` of
// archive to out at out's position, through buffer (of `piece` bytes at
// least, piece > 0): while a whole piece is left, one read and one write of
// a piece, then one read and one write of the rest (0 to piece - 1 bytes).
// The archive's position is left as it was. A negative offset, length or
// piece is refused as short_archive, nothing read or written.
enum class PieceCopy { done, short_archive, short_output };
PieceCopy copy_pieces(int archive, long long at, std::int32_t length, int out, char* buffer,
                      std::int32_t piece);

// Copies the entry's data from archive to out at out's position, inside the
// kernel (from the entry's offset); where the kernel cannot, by copy_pieces
// in pieces of piece_bytes (cut to 1 ... 16 MiB), through one buffer kept for
// the program's run. False with a message in error when the data cannot be
// read or written whole: the caller then discards out. The archive's
// position is left as it was.
constexpr std::int32_t COPY_PIECE_BYTES = 32768;
bool copy_entry(int archive, const GOB_INDEX_ENTRY& entry, int out, std::string& error,
                std::int32_t piece_bytes = COPY_PIECE_BYTES);

// Writes a new archive through a temporary file beside it, renamed into place
// by finish(): a failure, or a writer dropped before finish(), leaves the
// archive under the final name as it was and removes the temporary file.
class ArchiveWriter {
  public:
    ArchiveWriter() = default;
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Creates the temporary file for archive (a DOS- or host-form path).
    bool begin(std::string_view archive);
    // Appends the data of source as the entry name (stored as given;
    // callers check and upper-case it): as many bytes as its length when
    // it has one, else until it ends; fewer when it ends sooner. length
    // receives the entry's size. The data is gathered in 256 KiB before it
    // is written. size: the source's length when the caller knows it (-1: it
    // is asked for).
    bool add(std::string_view name, int source, std::int32_t& length, long size = -1);
    // Makes room for the directory's entries, when their count is known.
    void reserve(std::size_t entries) { entries_.reserve(entries); }
    // Writes the directory and renames the temporary file into place.
    bool finish();
    // Removes the temporary file; the archive is not written.
    void abandon();

    const std::string& error() const { return error_; }
    std::int32_t total_bytes() const { return offset_ - GOB_BEGIN_SIZE; }

  private:
    bool fail(std::string message);
    bool flush();

    std::string archive_;
    int handle_ = -1;
    std::int32_t offset_ = GOB_BEGIN_SIZE;
    std::vector<GOB_INDEX_ENTRY> entries_;
    std::string error_;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffered_ = 0;
};

}  // namespace dark
