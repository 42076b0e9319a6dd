// arclist ARCHIVE [/r | /s]: lists a GOB archive.
//   ARCHIVE      a readable description: path, size, entry count, directory
//                offset, one line an entry, then everything wrong found.
//   ARCHIVE /r   the entry names, one a line, in directory order.
//   ARCHIVE /s   a batch for our command interpreter that, run as gobx$$$.bat
//                in a directory holding pullfile, extracts every entry there;
//                entries that would replace the batch or pullfile, and one
//                named NUL (the null device in a command line), are left
//                out.
// Names that cannot serve as file names are shown escaped and flagged in the
// description and left out of /r and /s, with a message on standard error.
// Exit codes: 0 done, 1 usage, 2 the archive cannot be read or is no GOB,
// 3 the archive is damaged or holds names that were left out.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "companions/archive_tools.hpp"
#include "companions/args.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/folded_table.hpp"
#include "platform/dos/host.hpp"
#include "platform/dos/names.hpp"

namespace {

enum class Mode { describe, names, batch };

// A batch line starts pullfile with its words as arguments, each taking its
// bytes, a terminator and a pointer of the argument room. A line takes up to
// three quarters of the room the host allows a program's arguments (the rest
// for the environment and the program's full path), and at most 1.5 MiB:
// a large archive takes few starts of pullfile (two for 128000 names).
constexpr std::size_t kMaxBatchRoom = std::size_t{3} << 19;
constexpr std::size_t kProgramRoom = 4096 + 1 + sizeof(char*);  // "pullfile" as a full path

std::size_t batch_room() {
    std::size_t host = dos::argument_room();
    std::size_t limit = host > 0 ? host / 4 * 3 : std::size_t{96} << 10;
    return std::min(limit, kMaxBatchRoom);
}

std::size_t room_of(std::string_view word) {
    return word.size() + 1 + sizeof(char*);
}

std::string quoted(const dark::GOB_INDEX_ENTRY& e) {
    return "\"" + dark::escape_name(dark::entry_name(e)) + "\"";
}

// Characters that our command interpreter splits or redirects at, or that
// end a line: a name holding one cannot be a word of a batch line.
bool batch_word(std::string_view s) {
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '|' || c == '%' || c == '"')
            return false;
    }
    return true;
}

// The batch runs as gobx$$$.bat beside a copy of the extractor, which its
// lines start as "pullfile": an entry of one of these names would replace the
// running batch or take the extractor's place under a name the program
// lookup tries first (.COM, .EXE, .BAT, then no extension).
bool replaces_batch_or_extractor(std::string_view name) {
    static const char* const kReserved[] = {"GOBX$$$.BAT", "PULLFILE.COM", "PULLFILE.EXE",
                                            "PULLFILE.BAT", "PULLFILE"};
    std::string upper = dark::upper_name(name);
    for (const char* r : kReserved)
        if (upper == r) return true;
    return false;
}

std::vector<std::string> find_problems(const dark::Directory& dir) {
    std::vector<std::string> out;
    char line[256];
    long size = dir.file_size;
    bool index_inside = dir.MASTERX >= 0 && static_cast<long long>(dir.MASTERX) + 4 <= size;
    if (!index_inside) {
        std::snprintf(line, sizeof line,
                      "the directory offset %ld lies outside the file (%ld bytes)",
                      static_cast<long>(dir.MASTERX), size);
        out.push_back(line);
        return out;
    }
    if (dir.MASTERX < dark::GOB_BEGIN_SIZE) {
        std::snprintf(line, sizeof line, "the directory at offset %ld overlaps the header",
                      static_cast<long>(dir.MASTERX));
        out.push_back(line);
    }
    if (dir.MASTERN < 0) {
        std::snprintf(line, sizeof line, "the entry count %ld is negative",
                      static_cast<long>(dir.MASTERN));
        out.push_back(line);
    } else if (static_cast<long>(dir.entries.size()) < dir.MASTERN) {
        std::snprintf(line, sizeof line,
                      "the directory runs past the end of the file: %ld of %ld entries lie in it",
                      static_cast<long>(dir.entries.size()), static_cast<long>(dir.MASTERN));
        out.push_back(line);
    }

    long long index_end = static_cast<long long>(dir.MASTERX) + 4 +
                          static_cast<long long>(dir.entries.size()) * dark::GOB_INDEX_ENTRY_SIZE;
    std::unordered_map<std::string, std::size_t> first;
    std::vector<std::size_t> placed;  // entries with data inside the file
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const dark::GOB_INDEX_ENTRY& e = dir.entries[i];
        std::string who = "entry " + std::to_string(i) + " " + quoted(e);
        if (!dark::is_plain_name(e)) {
            out.push_back(who + ": not a plain file name, pullfile refuses it");
        } else {
            auto [it, added] = first.emplace(dark::entry_name(e), i);
            if (!added)
                out.push_back(who + ": the same name as entry " + std::to_string(it->second) +
                              ", which wins");
        }
        if (!dark::data_in_file(e, size)) {
            std::snprintf(line, sizeof line,
                          ": its data (offset %ld, length %ld) lie outside the file",
                          static_cast<long>(e.IX), static_cast<long>(e.LEN));
            out.push_back(who + line);
            continue;
        }
        if (e.LEN == 0) continue;
        long long end = static_cast<long long>(e.IX) + e.LEN;
        if (e.IX < dark::GOB_BEGIN_SIZE) out.push_back(who + ": its data overlap the header");
        if (e.IX < index_end && end > dir.MASTERX)
            out.push_back(who + ": its data overlap the directory");
        placed.push_back(i);
    }

    // Overlapping data: in order of offset, each against the one reaching
    // furthest so far.
    std::stable_sort(placed.begin(), placed.end(), [&](std::size_t a, std::size_t b) {
        return dir.entries[a].IX < dir.entries[b].IX;
    });
    long long reach = -1;
    std::size_t reacher = 0;
    for (std::size_t i : placed) {
        const dark::GOB_INDEX_ENTRY& e = dir.entries[i];
        long long end = static_cast<long long>(e.IX) + e.LEN;
        if (e.IX < reach)
            out.push_back("entry " + std::to_string(i) + " " + quoted(e) +
                          ": its data overlap entry " + std::to_string(reacher) + " " +
                          quoted(dir.entries[reacher]));
        if (end > reach) {
            reach = end;
            reacher = i;
        }
    }
    return out;
}

int describe(const std::string& path, const dark::Directory& dir) {
    std::printf("Archive    %s\n", path.c_str());
    std::printf("Size       %ld bytes\n", dir.file_size);
    std::printf("Entries    %ld\n", static_cast<long>(dir.MASTERN));
    std::printf("Directory  at offset %ld\n\n", static_cast<long>(dir.MASTERX));
    std::printf("%6s  %-14s %11s %11s\n", "Index", "Name", "Offset", "Length");
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const dark::GOB_INDEX_ENTRY& e = dir.entries[i];
        std::printf("%6zu  %-14s %11ld %11ld%s\n", i,
                    dark::escape_name(dark::entry_name(e)).c_str(), static_cast<long>(e.IX),
                    static_cast<long>(e.LEN), dark::is_plain_name(e) ? "" : "  (unsafe name)");
    }
    std::vector<std::string> problems = find_problems(dir);
    if (problems.empty()) {
        std::printf("\nNo problems found.\n");
        return 0;
    }
    std::printf("\nProblems found: %zu\n", problems.size());
    for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
    std::fprintf(stderr, "arclist: %s: %zu problem%s found\n", path.c_str(), problems.size(),
                 problems.size() == 1 ? "" : "s");
    return 3;
}

// Directory-wide damage, for the listing modes: said on standard error.
bool report_directory(const std::string& path, const dark::Directory& dir) {
    bool inside = dir.MASTERX >= 0 && static_cast<long long>(dir.MASTERX) + 4 <= dir.file_size;
    const char* what = nullptr;
    if (!inside)
        what = "the directory lies outside the file";
    else if (dir.MASTERN < 0)
        what = "the entry count is negative";
    else if (static_cast<long>(dir.entries.size()) < dir.MASTERN)
        what = "the directory runs past the end of the file";
    if (what) std::fprintf(stderr, "arclist: %s: %s\n", path.c_str(), what);
    return what == nullptr;
}

int list_names(const std::string& path, const dark::Directory& dir) {
    bool ok = report_directory(path, dir);
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const dark::GOB_INDEX_ENTRY& e = dir.entries[i];
        std::string name = dark::entry_name(e);
        if (dark::is_plain_name(e)) {
            std::printf("%s\n", name.c_str());
        } else {
            std::fprintf(stderr, "arclist: entry %zu %s left out: not a plain file name\n", i,
                         quoted(e).c_str());
            ok = false;
        }
    }
    return ok ? 0 : 3;
}

int list_batch(const std::string& path, const dark::Directory& dir) {
    if (!batch_word(path)) {
        std::fprintf(stderr, "arclist: %s: a batch line cannot carry this path\n",
                     dark::escape_name(path).c_str());
        return 2;
    }
    bool ok = report_directory(path, dir);
    const std::string head = "pullfile " + path;
    const std::size_t head_room = kProgramRoom + room_of(path), room = batch_room();
    // Names equal without regard to case: DOS keeps one.
    auto name_of = [&dir](std::uint32_t i) {
        const auto& n = dir.entries[i].NAME;
        return std::string_view(n.data(), ::strnlen(n.data(), n.size()));
    };
    dos::FoldedTable seen(dir.entries.size());
    std::string line;
    std::size_t used = 0;  // the argument room of line
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const dark::GOB_INDEX_ENTRY& e = dir.entries[i];
        std::string name = dark::entry_name(e);
        if (!dark::is_plain_name(e)) {
            std::fprintf(stderr, "arclist: entry %zu %s left out: not a plain file name\n", i,
                         quoted(e).c_str());
            ok = false;
            continue;
        }
        if (replaces_batch_or_extractor(name)) {
            std::fprintf(stderr,
                         "arclist: entry %zu %s left out: it would replace the batch or pullfile\n",
                         i, quoted(e).c_str());
            ok = false;
            continue;
        }
        // In a command line NUL is the null device: pullfile would be given
        // no entry's name, and the entry could never be written.
        if (dos::iequal(name, "NUL")) {
            std::fprintf(stderr, "arclist: entry %zu %s left out: it names the null device\n", i,
                         quoted(e).c_str());
            ok = false;
            continue;
        }
        // The first of two equal names wins; the later one is never extracted.
        const auto number = static_cast<std::uint32_t>(i);
        if (seen.add(name_of(number), number, name_of) != number) continue;
        if (head_room + room_of(name) > room) {
            std::fprintf(stderr, "arclist: the archive's path is too long for a batch line\n");
            return 2;
        }
        if (!line.empty() && used + room_of(name) > room) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
        if (line.empty()) {
            line = head;
            used = head_room;
        }
        line += ' ';
        line += name;
        used += room_of(name);
    }
    if (!line.empty()) std::printf("%s\n", line.c_str());
    return ok ? 0 : 3;
}

}  // namespace

int companions::arclist_main(int argc, char** argv) {
    std::string archive;
    Mode mode = Mode::describe;
    bool usage = argc < 2;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "/r" || a == "/R") {
            mode = Mode::names;
        } else if (a == "/s" || a == "/S") {
            mode = Mode::batch;
        } else if (archive.empty()) {
            archive = a;
        } else {
            usage = true;
        }
    }
    if (usage || archive.empty() || companions::refuses_dash("arclist", argc, argv)) {
        std::fprintf(stderr, "Usage is arclist archive.gob [/r | /s]\n");
        return 1;
    }

    if (!dark::is_regular_file(archive)) {
        std::fprintf(stderr, "arclist: cannot open %s\n", archive.c_str());
        return 2;
    }
    int f = dos::open(archive, dos::RDONLY | dos::BINARY);
    if (f < 0) {
        std::fprintf(stderr, "arclist: cannot open %s\n", archive.c_str());
        return 2;
    }
    dark::Directory dir;
    bool read = dark::read_directory(f, dir);
    dos::close(f);
    if (!read) {
        std::fprintf(stderr, "arclist: cannot read %s\n", archive.c_str());
        return 2;
    }
    if (!dir.magic_ok) {
        std::fprintf(stderr, "arclist: %s is not a GOB archive\n", archive.c_str());
        return 2;
    }

    std::error_code ec;
    std::filesystem::path host = std::filesystem::absolute(dos::resolve(archive), ec);
    std::string path = ec ? dos::resolve(archive) : host.lexically_normal().string();
    switch (mode) {
        case Mode::names:
            return list_names(path, dir);
        case Mode::batch:
            return list_batch(path, dir);
        default:
            return describe(path, dir);
    }
}
