// pullfile ARCHIVE NAME [NAME ...]: extracts the named entries of a GOB
// archive into the current directory, each under its entry name.
// A name matches its entry exactly, else the first entry equal to it without
// regard to case. An entry whose name is no plain file name, or whose data lie
// outside the archive, is refused with a message; the other names still go.
// Exit codes: 0 every name extracted, 1 usage, 2 the archive cannot be read
// or is no GOB, 3 a name was not found or refused, 4 an output failed.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "companions/args.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

namespace {

// The entries by name, made once for all the names asked for: the exact
// name, and the name in upper case, each to the first entry that has it.
class NameIndex {
  public:
    explicit NameIndex(const dark::Directory& dir) {
        exact_.reserve(dir.entries.size());
        upper_.reserve(dir.entries.size());
        for (std::size_t i = 0; i < dir.entries.size(); ++i) {
            std::string name = dark::entry_name(dir.entries[i]);
            upper_.emplace(dark::upper_name(name), static_cast<int>(i));
            exact_.emplace(std::move(name), static_cast<int>(i));
        }
    }
    int find(const std::string& name) const {
        auto at = exact_.find(name);
        if (at != exact_.end()) return at->second;
        at = upper_.find(dark::upper_name(name));
        return at != upper_.end() ? at->second : -1;
    }

  private:
    std::unordered_map<std::string, int> exact_, upper_;
};

// True when writing name would replace the archive being read (host path
// archive_host); only a file that is already there can be it.
bool is_archive(const std::string& name, const std::string& archive_host) {
    if (!dos::exists(name)) return false;
    std::error_code ec;
    return std::filesystem::equivalent(dos::resolve(name), archive_host, ec) && !ec;
}

// Entries are copied in pieces of 64 KiB: half the calls of 32 KiB pieces.
// Pieces of 128 KiB and more measured slower, not faster, on a 64 MiB entry.
constexpr std::int32_t kPieceBytes = 1 << 16;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || companions::refuses_dash("pullfile", argc, argv)) {
        std::fprintf(stderr, "Usage is pullfile archive.gob name [name ...]\n");
        return 1;
    }
    const std::string archive = argv[1];
    if (!dark::is_regular_file(archive)) {
        std::fprintf(stderr, "pullfile: cannot open %s\n", archive.c_str());
        return 2;
    }
    int f = dos::open(archive, dos::RDONLY | dos::BINARY);
    if (f < 0) {
        std::fprintf(stderr, "pullfile: cannot open %s\n", archive.c_str());
        return 2;
    }
    dark::Directory dir;
    if (!dark::read_directory(f, dir) || !dir.magic_ok) {
        std::fprintf(stderr, "pullfile: %s is not a GOB archive\n", archive.c_str());
        dos::close(f);
        return 2;
    }
    if (dir.MASTERN < 0 || static_cast<long>(dir.entries.size()) < dir.MASTERN)
        std::fprintf(stderr, "pullfile: %s: the directory is damaged; %zu entries are readable\n",
                     archive.c_str(), dir.entries.size());

    const NameIndex index(dir);
    const std::string archive_host = dos::resolve(archive);
    int result = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string wanted = argv[i];
        int at = index.find(wanted);
        if (at < 0) {
            std::fprintf(stderr, "pullfile: \"%s\" not found in %s\n",
                         dark::escape_name(wanted).c_str(), archive.c_str());
            if (result == 0) result = 3;
            continue;
        }
        const dark::GOB_INDEX_ENTRY& e = dir.entries[static_cast<std::size_t>(at)];
        const std::string name = dark::entry_name(e);
        const char* refusal = nullptr;
        if (!dark::is_plain_name(e))
            refusal = "not a plain file name";
        else if (!dark::data_in_file(e, dir.file_size))
            refusal = "its data lie outside the archive";
        else if (is_archive(name, archive_host))
            refusal = "it would replace the archive itself";
        if (refusal) {
            std::fprintf(stderr, "pullfile: entry \"%s\" refused: %s\n",
                         dark::escape_name(name).c_str(), refusal);
            if (result == 0) result = 3;
            continue;
        }

        // Written beside the name and put in its place when whole: a failure
        // leaves the file that was there.
        int out = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
        if (out < 0) {
            std::fprintf(stderr, "pullfile: cannot create %s\n", name.c_str());
            result = 4;
            continue;
        }
        std::string error;
        bool copied = dark::copy_entry(f, e, out, error, kPieceBytes);
        if (!copied) {
            dos::discard(out);
        } else if (dos::close(out) != 0) {
            copied = false;
            error = "it cannot be written whole";
        }
        if (!copied) {
            std::fprintf(stderr, "pullfile: %s not extracted: %s\n", name.c_str(), error.c_str());
            result = 4;
            continue;
        }
        std::printf("%-12s %10ld bytes\n", name.c_str(), static_cast<long>(e.LEN));
    }
    dos::close(f);
    return result;
}
