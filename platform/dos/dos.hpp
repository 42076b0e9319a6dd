// Files, paths and drives as DOS programs saw them, on a Linux host.
//
// Every file operation of the suite goes through these functions, and every
// name they take goes through the one resolver, `resolve`: DOS-form names
// (`dark\jedi.lvl`, `C:\DARK\DARK.GOB`) and host-form names
// (`/home/me/dark`, `textures/WALL.BM`) both become host paths. Drive letters
// come from the [DOS-DRIVES] section of BRELK.INI in the current directory;
// names match without regard to case; `NUL` is the null device; `X.EXE` and
// `X.COM` also find the host executable `X`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---- Paths and drives -------------------------------------------------------

// The host path for an existing (or to-be-read) file or directory. A path on
// a drive that is not mapped (not ready) gives "", on which every host call
// fails as on a missing file.
std::string resolve(std::string_view path);
// The host path for a file or directory about to be created: existing parts
// are matched as by resolve; a new last part named through a DOS-form path
// is upper-cased, as DOS stores names.
std::string resolve_new(std::string_view path);
// True for a name written the DOS way: a drive letter or a backslash in it.
bool is_dos_form(std::string_view path);
// True for a name DOS can write (8.3): up to 8 characters, optionally a full
// stop and up to 3 more, all of them letters, digits or !#$&'()-@^_{}~.
bool is_dos_name(std::string_view name);

// Existence test of the file system (access mode 0): files and directories.
bool exists(std::string_view path);
// True when the path names the null device NUL (any case, any directory).
bool is_null_device(std::string_view path);
// True when the path names an existing regular file (a link to one counts);
// nothing is opened, so a FIFO cannot make it wait.
bool is_regular_file(std::string_view path);
// True when the path names an existing directory.
bool is_directory(std::string_view path);
// Makes the directory the path names (its parent must exist); true when it
// was made or was a directory already.
bool make_directory(std::string_view path);
// The entries of a directory (without "." and ".."), sorted by their bytes;
// empty when it is no directory.
std::vector<std::string> list_dir(std::string_view path);

// The regular files of a directory (a link to one counts; NUL, the null
// device, does not), as list_dir gives its entries; the listing's own file
// types spare a lookup of each.
std::vector<std::string> list_regular_files(std::string_view path);

// The files of one directory opened for reading one after another, the
// directory resolved once: open(name, path, length) gives what
// open(path, RDONLY) gives, path being the directory's path joined with
// name, and the file's length. The name is tried as written first, as the
// lookup itself does, so that only a name not there so goes through it.
class DirectoryFiles {
  public:
    explicit DirectoryFiles(std::string_view dir);
    ~DirectoryFiles();
    DirectoryFiles(const DirectoryFiles&) = delete;
    DirectoryFiles& operator=(const DirectoryFiles&) = delete;
    int open(std::string_view name, std::string_view path, long& length) const;

  private:
    int dir_ = -1;  // the directory, or -1 when it cannot be opened
};

// Makes drive `letter` current (either case). False when it is not mapped.
bool set_drive(char letter);
// The current drive letter in upper case, or 0 when the current directory
// lies on no mapped drive.
char current_drive();
// DOS "cd": changes the current directory of the drive the path names (or of
// the current drive); the host's current directory follows when that is the
// current drive. False when the directory does not exist. A host-form path
// off every mapped drive leaves no current drive until one is made current.
// ".." stops at a drive's root. A drive that is not current starts at its root.
bool chdir(std::string_view path);
// The current directory in DOS form ("C:\BRELK") when on a mapped drive,
// else the host path.
std::string getcwd();
// BRELK's directory: the start directory holding the BRELK.INI this program
// read, as an absolute host path, or "" when it read none. A program that
// finds BRELK.INI in its start directory names it in BRELK_DIR for the
// programs it starts, so they answer the same wherever they run; a BRELK_DIR
// inherited that way (an absolute directory holding BRELK.INI) wins.
const std::string& brelk_directory();
// Forgets the drive table and per-drive directories; the next call reads
// [DOS-DRIVES] again from BRELK.INI in the host's current directory.
void reset_drives();

// ---- Streams ----------------------------------------------------------------

// Opens a stream; mode as for fopen ("rt", "wt", "rb", "r+b", "ab", "wx", ...).
// Modes with w or a create the file through resolve_new.
// - "w": the data go to `.NAME.brelk-tmp` beside the file, which std::fclose
//   renames over it; std::fclose then gives 0 only when the file was replaced
//   (a failed write or rename leaves the old file whole and no temporary).
//   A link at the name is replaced, not followed. "x": the file must not exist.
// - "a": appends to a regular file (made when missing); "r+" changes one in
//   place; neither follows a link.
// - "r": regular files only, opened without blocking (a FIFO or a device is
//   refused). NUL is the null device in every mode.
std::FILE* fopen(std::string_view name, const char* mode);
// The same as fopen(name, "wb") for a host path taken as it is written, never
// read the DOS way (a backslash in it is part of a name): for tools that make
// directories of their own.
std::FILE* create_host_file(const std::string& host);
// The writer's one append, for a host path taken as it is written (a log):
// O_APPEND to a regular file only, made when missing (0666 less the umask),
// never through a link at the name; a FIFO or a device is refused without
// waiting. The host file descriptor, or -1 (errno set).
int append_host_file(const std::string& host);
// Closes a stream of fopen without replacing the file: a "w" stream's data are
// dropped and the old file stays as it was. 0, or -1 for a null stream.
int discard(std::FILE* stream);
// Text-mode line reading: like fgets, but a CR right before the LF is not
// part of the line (the LF is kept, as a DOS text stream gives it).
char* fgets(char* buf, int size, std::FILE* stream);
// The same reading, giving the count of bytes stored (a line may hold NUL
// bytes), or -1 at the end of the file or on an error.
long read_line(char* buf, int size, std::FILE* stream);

// ---- Handles ----------------------------------------------------------------

enum OpenFlags : int {
    RDONLY = 0x0000,
    WRONLY = 0x0001,
    RDWR = 0x0002,
    CREAT = 0x0100,
    TRUNC = 0x0200,
    EXCL = 0x0400,
    APPEND = 0x0800,
    BINARY = 0x8000,  // accepted for the look of DOS code; no effect
    TEXT = 0x4000,    // likewise
};

// Returns a handle (>= 0, the host's file descriptor) or -1. `mode` is the
// permission of a created file. With TRUNC the data go to a temporary file
// that close renames over the name, as fopen's "w" (EXCL: the name must not
// exist then). Without TRUNC, writes change a regular file in place and follow
// no link (CREAT | EXCL creates it there exclusively). Reading takes regular
// files only, opened without blocking.
int open(std::string_view name, int flags, int mode = 0666);
// Read and write return the bytes moved, or -1.
long read(int handle, void* buffer, unsigned long size);
long write(int handle, const void* buffer, unsigned long size);
// whence: SEEK_SET, SEEK_CUR, SEEK_END. Returns the new position or -1.
long lseek(int handle, long offset, int whence);
// Closes a handle. For one opened with TRUNC: 0 only when the file was
// replaced; after a failed or short write of dos::write or a failed rename the
// old file stays and -1 is returned.
int close(int handle);
// Closes a handle without replacing the file (TRUNC: the old file stays).
int discard(int handle);

// Many files created one after another in one directory, as an extraction
// makes them: the directory is opened once and read once, at the first name,
// for the names that differ in case alone; each file goes through the one
// writer as open(name, WRONLY | CREAT | TRUNC) would write it, with fewer
// system calls: written without a name where the file system allows it and
// linked in place by close when whole, or renamed over the file of that name
// when there is one; discard drops it. Like the lookups of one command line,
// the reading is not checked again: a name that another process creates
// meanwhile in another case alone gets a file beside it; none is lost.
class OutputDirectory {
  public:
    // `dir`: a DOS- or host-form directory, "" the current one.
    // `remember_made`: the names created are kept with those read, so that a
    // later name differing from one in case alone replaces its file; a caller
    // that never creates two names equal without regard to case but for
    // their case (the same name again is replaced all the same) saves the
    // memory.
    explicit OutputDirectory(std::string_view dir = "", bool remember_made = true);
    ~OutputDirectory();
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;
    // A handle for writing `name` (one part, no separator) there, a file of
    // the name in another case taking its place; -1 with errno set (EISDIR
    // for a directory of the name). Closed by close or discard, also after
    // the directory's object is gone.
    int create(std::string_view name);
    // Looks `name` up there, nothing made. Linking a file in holds the
    // directory's lock alone, and for less time once the kernel has the
    // answer; lookups share the lock, so several threads looking names up
    // before the files are created go on side by side.
    void look_up(std::string_view name) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
// The file's length in bytes, or -1.
long filelength(int handle);
// The count of the file's names (its hard links), or -1.
long link_count(int handle);
// Reads up to size bytes from offset `at` of the file, its position left as
// it is: the bytes read (fewer only at the file's end), or -1.
long read_at(int handle, void* buffer, unsigned long size, long long at);
// The kernel copies up to size bytes from offset `at` of `from` to the
// position of `to`, the data not passing through the process; `at` moves on
// by the bytes copied. The bytes copied, 0 at the end of `from`, -1 when the
// output cannot be written, or kCannotCopy where the kernel does not copy
// between these two (another file system, a pipe, an output opened for
// appending): then reads and writes do it.
constexpr long kCannotCopy = -2;
long copy_range(int from, long long& at, int to, unsigned long size);

// ---- Whole files ------------------------------------------------------------

// The whole of a regular file of at most max_bytes bytes, read into out. False
// (out empty) when it cannot be opened, is larger or cannot be read whole.
bool read_whole_file(std::string_view name, std::vector<std::uint8_t>& out, long max_bytes);
// Creates or replaces a file with these bytes through the writer: the file
// is replaced only when every byte went, else it stays as it was (or is not
// made). False when it could not be written.
bool write_whole_file(std::string_view name, std::span<const std::uint8_t> bytes);
inline bool write_whole_file(std::string_view name, std::string_view text) {
    return write_whole_file(
        name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// 0 on success, -1 on failure, as the C library's remove and rename. remove
// deletes files only; rename replaces an existing target in one step. The
// null device is neither removed nor renamed (both fail).
int remove(std::string_view name);
int rename(std::string_view from, std::string_view to);

// ---- Memory -----------------------------------------------------------------

// Readies a buffer of megabytes not yet touched: its memory made at once
// (one call instead of a page fault for every 4 KiB), on large pages where
// the host has them. Only advice: where the host refuses, or for memory
// already touched, nothing changes; the contents never do.
void prepare_large_buffer(void* data, std::size_t bytes);

// ---- fnsplit ----------------------------------------------------------------

// Capacities of the parts, terminator included, as DOS has them.
constexpr int MAXDRIVE = 3;
constexpr int MAXDIR = 66;
constexpr int MAXFILE = 9;
constexpr int MAXEXT = 5;

// Splits a path into drive ("C:"), directory (with leading and trailing
// separator), name and extension (with its full stop). Each part is cut to
// its capacity; a null pointer skips that part. Returns DOS's flags:
enum FnsplitFlags : int { WILDCARDS = 1, EXTENSION = 2, FILENAME = 4, DIRECTORY = 8, DRIVE = 16 };
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);

}  // namespace dos
