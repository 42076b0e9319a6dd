// bundler DIR ARCHIVE: packs every regular file of DIR, in name order, into a
// new GOB archive. Entry names are the file names in upper case, as DOS
// holds them; a file whose name does not fit DOS 8.3, or two files that give
// the same entry name, stop the run before anything is written.
// Exit codes: 0 packed, 1 usage, 2 DIR cannot be read, 3 a file name does
// not fit, 4 the archive cannot be written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"

namespace {

struct Member {
    std::string name;  // the entry name, upper case
    std::string path;  // the file
};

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
    const std::filesystem::path host = dos::resolve(source);
    std::vector<Member> members;
    bool fits = true;
    for (const std::string& file : dos::list_dir(source)) {
        std::string path = (host / file).string();
        if (!dark::is_regular_file(path)) continue;  // directories, pipes, devices
        if (!dark::is_plain_name(file) || !dark::is_dos_83_name(file)) {
            std::fprintf(stderr, "bundler: \"%s\" does not fit a DOS 8.3 name\n",
                         dark::escape_name(file).c_str());
            fits = false;
            continue;
        }
        members.push_back({dark::upper_name(file), path});
    }
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (members[i].name != members[i - 1].name) continue;
        std::fprintf(stderr, "bundler: two files give the entry name %s\n",
                     members[i].name.c_str());
        fits = false;
    }
    if (!fits) {
        std::fprintf(stderr, "bundler: no archive written\n");
        return 3;
    }

    dark::ArchiveWriter writer;
    bool ok = writer.begin(archive);
    for (std::size_t i = 0; ok && i < members.size(); ++i) {
        int h = dos::open(members[i].path, dos::RDONLY | dos::BINARY);
        if (h < 0) {
            writer.abandon();
            std::fprintf(stderr, "bundler: cannot open %s\nbundler: no archive written\n",
                         members[i].path.c_str());
            return 4;
        }
        std::int32_t length = 0;
        ok = writer.add(members[i].name, h, length);
        dos::close(h);
        if (ok)
            std::printf("%-12s %10ld bytes\n", members[i].name.c_str(), static_cast<long>(length));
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
