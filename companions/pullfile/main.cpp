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

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

namespace {

int find_name(const dark::Directory& dir, const std::string& name) {
    int at = dark::find_entry(dir, name);
    if (at >= 0) return at;
    std::string upper = dark::upper_name(name);
    for (std::size_t i = 0; i < dir.entries.size(); ++i)
        if (dark::upper_name(dark::entry_name(dir.entries[i])) == upper) return static_cast<int>(i);
    return -1;
}

// True when writing name would replace the archive being read.
bool is_archive(const std::string& name, const std::string& archive) {
    std::error_code ec;
    return std::filesystem::equivalent(dos::resolve(name), dos::resolve(archive), ec) && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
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

    int result = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string wanted = argv[i];
        int at = find_name(dir, wanted);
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
        else if (is_archive(name, archive))
            refusal = "it would replace the archive itself";
        if (refusal) {
            std::fprintf(stderr, "pullfile: entry \"%s\" refused: %s\n",
                         dark::escape_name(name).c_str(), refusal);
            if (result == 0) result = 3;
            continue;
        }

        int out = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
        if (out < 0) {
            std::fprintf(stderr, "pullfile: cannot create %s\n", name.c_str());
            result = 4;
            continue;
        }
        std::string error;
        bool copied = dark::copy_entry(f, e, out, error);
        if (dos::close(out) != 0 && copied) {
            copied = false;
            error = "it cannot be written whole";
        }
        if (!copied) {
            std::fprintf(stderr, "pullfile: %s not extracted: %s\n", name.c_str(), error.c_str());
            dos::remove(name);
            result = 4;
            continue;
        }
        std::printf("%-12s %10ld bytes\n", name.c_str(), static_cast<long>(e.LEN));
    }
    dos::close(f);
    return result;
}
