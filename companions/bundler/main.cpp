// bundler DIR ARCHIVE: packs every regular file of DIR, in name order, into a
// new GOB archive. Entry names are the file names in upper case, as DOS
// holds them; a file whose name does not fit DOS 8.3, or two files that give
// the same entry name, stop the run before anything is written.
// Exit codes: 0 packed, 1 usage, 2 DIR cannot be read, 3 a file name does
// not fit, 4 the archive cannot be written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

namespace {

// A file's entry name is its name in upper case, as DOS holds it; files are
// ordered and told apart by it without making it.
unsigned char upper(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}
bool entry_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return upper(x) < upper(y); });
}
bool same_entry(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || companions::refuses_dash("bundler", argc, argv)) {
        std::fprintf(stderr, "Usage is bundler directory archive.gob\n");
        return 1;
    }
    const std::string source = argv[1];
    const std::string archive = argv[2];

    if (!dos::is_directory(source)) {
        std::fprintf(stderr, "bundler: cannot read the directory %s\n", source.c_str());
        return 2;
    }
    std::string host = dos::resolve(source);
    if (host.empty() || host.back() != '/') host += '/';
    // Directories, pipes and devices are left out.
    const std::vector<std::string> files = dos::list_regular_files(source);
    std::vector<std::uint32_t> members;  // places in files, in entry-name order
    bool fits = true;
    for (std::uint32_t i = 0; i < files.size(); ++i) {
        if (!dark::is_plain_name(files[i]) || !dark::is_dos_83_name(files[i])) {
            std::fprintf(stderr, "bundler: \"%s\" does not fit a DOS 8.3 name\n",
                         dark::escape_name(files[i]).c_str());
            fits = false;
            continue;
        }
        members.push_back(i);
    }
    std::sort(members.begin(), members.end(),
              [&](std::uint32_t a, std::uint32_t b) { return entry_less(files[a], files[b]); });
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (!same_entry(files[members[i]], files[members[i - 1]])) continue;
        std::fprintf(stderr, "bundler: two files give the entry name %s\n",
                     dark::upper_name(files[members[i]]).c_str());
        fits = false;
    }
    if (!fits) {
        std::fprintf(stderr, "bundler: no archive written\n");
        return 3;
    }

    dark::ArchiveWriter writer;
    bool ok = writer.begin(archive);
    if (ok) writer.reserve(members.size());
    const dos::DirectoryFiles directory(source);
    for (std::size_t i = 0; ok && i < members.size(); ++i) {
        const std::string& file = files[members[i]];
        const std::string path = host + file;
        long size = -1;
        int h = directory.open(file, path, size);
        if (h < 0) {
            writer.abandon();
            std::fprintf(stderr, "bundler: cannot open %s\nbundler: no archive written\n",
                         path.c_str());
            return 4;
        }
        const std::string name = dark::upper_name(file);
        std::int32_t length = 0;
        ok = writer.add(name, h, length, size);
        dos::close(h);
        if (ok) std::printf("%-12s %10ld bytes\n", name.c_str(), static_cast<long>(length));
    }
    if (ok) ok = writer.finish();
    if (!ok) {
        std::fprintf(stderr, "bundler: %s\nbundler: no archive written\n", writer.error().c_str());
        return 4;
    }
    std::printf("%zu entries, %ld bytes of data, written to %s\n", members.size(),
                static_cast<long>(writer.total_bytes()), archive.c_str());
    return 0;
}
