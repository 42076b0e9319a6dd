// arcbuild LIST.GOM: builds the archive LIST.GOB from the entry names in the
// list (one a line, as arclist /r prints them), taking each file from the
// directory LIST.GOX beside the list. The names are the list's, the last
// letter of the extension replaced (dark.goM -> dark.goX and dark.goB).
// Reports each entry and the total on standard output. Every name must be a
// DOS 8.3 name (stored in upper case) and every file must be there, else no
// archive is written; a name listed twice keeps its first place only.
// Exit codes: 0 built, 1 usage, 2 the list cannot be read or holds a bad
// name, 3 a file is missing, 4 the archive cannot be written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr int kLineSize = 256;

// The list's name with the last letter of its extension replaced, in the
// case that letter had; empty when the name has no extension.
std::string sibling(const std::string& list, char letter) {
    std::string::size_type dot = list.find_last_of("./\\:");
    if (dot == std::string::npos || list[dot] != '.' || dot + 1 >= list.size()) return {};
    std::string out = list;
    char& last = out.back();
    bool lower = last >= 'a' && last <= 'z';
    last = lower ? static_cast<char>(letter - 'A' + 'a') : letter;
    return out;
}

std::string trim(const char* s) {
    std::string out = s;
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    std::string::size_type start = out.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : out.substr(start);
}

// A line of the list that names no entry, kept for its message.
struct BadLine {
    int number;
    std::string text;  // escaped
};

void report_bad(const BadLine& bad) {
    std::printf("line %d: \"%s\" is not a DOS 8.3 file name\n", bad.number, bad.text.c_str());
    std::fprintf(stderr, "arcbuild: line %d: \"%s\" is not a DOS 8.3 file name\n", bad.number,
                 bad.text.c_str());
}

// Which names come again after an earlier line: found by sorting their
// places, so that a long list takes little memory and n log n time.
std::vector<bool> listed_again(const std::vector<std::string>& names) {
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = names[a].compare(names[b]);
        return c != 0 ? c < 0 : a < b;
    });
    std::vector<bool> again(names.size(), false);
    for (std::size_t k = 1; k < order.size(); ++k)
        if (names[order[k]] == names[order[k - 1]]) again[order[k]] = true;
    return again;
}

// Reads the list; false when it holds a name that cannot become an entry.
// The messages come in the order of the lines.
bool read_list(std::FILE* in, std::vector<std::string>& names) {
    std::vector<BadLine> bad;
    std::vector<int> numbers;  // the line of each name
    char buf[kLineSize];
    int number = 0;
    while (dos::fgets(buf, sizeof buf, in)) {
        ++number;
        bool whole = std::strchr(buf, '\n') || std::feof(in);
        if (!whole) {
            // An overlong line: its rest is skipped; it names no 8.3 file.
            int c;
            while ((c = std::fgetc(in)) != EOF && c != '\n') {
            }
        }
        std::string name = trim(buf);
        if (name.empty() && whole) continue;
        if (!whole || !dark::is_plain_name(name) || !dark::is_dos_83_name(name)) {
            bad.push_back({number, dark::escape_name(name)});
            continue;
        }
        names.push_back(dark::upper_name(name));
        numbers.push_back(number);
    }
    const std::vector<bool> again = listed_again(names);
    std::size_t kept = 0, next_bad = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        while (next_bad < bad.size() && bad[next_bad].number < numbers[i])
            report_bad(bad[next_bad++]);
        if (again[i]) {
            std::printf("line %d: %s listed again, left out\n", numbers[i],
                        dos::printable(names[i]).c_str());
            continue;
        }
        if (kept != i) names[kept] = std::move(names[i]);
        ++kept;
    }
    while (next_bad < bad.size()) report_bad(bad[next_bad++]);
    names.resize(kept);
    return bad.empty();
}

// The list's names read; false, after its messages, when the list cannot be
// read or holds a name that cannot become an entry.
bool read_list_file(const std::string& list, std::vector<std::string>& names) {
    std::FILE* in = dos::fopen(list, "rt");
    if (!in) {
        std::fprintf(stderr, "arcbuild: cannot open %s\n", list.c_str());
        return false;
    }
    bool listed = read_list(in, names);
    std::fclose(in);
    if (!listed) std::printf("No archive written.\n");
    return listed;
}

// One pass over the files, each added to the archive in list order, its
// length kept for the report lines, which wait until every file was found: a missing one is
// reported, the archive being written through its temporary file is abandoned, and the rest are
// only looked for. False when a file is missing.
bool add_files(dark::ArchiveWriter& writer, bool& writing, const std::string& dir,
               const std::vector<std::string>& names, std::vector<std::int32_t>& lengths) {
    bool all = true;
    lengths.reserve(names.size());
    const dos::DirectoryFiles files(dir);
    for (const std::string& name : names) {
        long size = -1;
        int h = files.open(name, dir + "\\" + name, size);
        if (h < 0) {
            std::printf("%-12s missing\n", name.c_str());
            std::fprintf(stderr, "arcbuild: %s\\%s is missing\n", dos::printable(dir).c_str(),
                         dos::printable(name).c_str());
            if (all && writing) writer.abandon();
            all = false;
            continue;
        }
        if (all && writing) {
            std::int32_t length = 0;
            writing = writer.add(name, h, length, size);
            if (writing) lengths.push_back(length);
        }
        dos::close(h);
    }
    return all;
}

// The archive built from the files of dir; the exit code.
int build(const std::string& archive, const std::string& dir,
          const std::vector<std::string>& names) {
    std::printf("Building %s from %s\n", archive.c_str(), dir.c_str());
    if (!dos::exists(dir)) {
        std::printf("The directory %s is missing. No archive written.\n", dir.c_str());
        std::fprintf(stderr, "arcbuild: the directory %s is missing\n", dir.c_str());
        return 3;
    }
    dark::ArchiveWriter writer;
    bool writing = writer.begin(archive);
    if (writing) writer.reserve(names.size());
    std::vector<std::int32_t> lengths;  // of the entries added, in list order
    if (!add_files(writer, writing, dir, names, lengths)) {
        std::printf("No archive written.\n");
        return 3;
    }
    for (std::size_t i = 0; i < lengths.size(); ++i)
        std::printf("%-12s %10ld bytes\n", names[i].c_str(), static_cast<long>(lengths[i]));
    if (writing) writing = writer.finish();
    if (!writing) {
        std::fprintf(stderr, "arcbuild: %s\n", writer.error().c_str());
        std::printf("%s. No archive written.\n", writer.error().c_str());
        return 4;
    }
    std::printf("%zu entries, %ld bytes of data, written to %s\n", names.size(),
                static_cast<long>(writer.total_bytes()), archive.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || companions::refuses_dash("arcbuild", argc, argv)) {
        std::fprintf(stderr, "Usage is arcbuild gobdata\\name.gom\n");
        return 1;
    }
    const std::string list = argv[1];
    const std::string dir = sibling(list, 'X');
    const std::string archive = sibling(list, 'B');
    if (dir.empty() || dir == list || archive == list) {
        std::fprintf(stderr,
                     "arcbuild: %s: the list's name must end in an extension such as .GOM\n",
                     list.c_str());
        return 1;
    }
    std::vector<std::string> names;
    if (!read_list_file(list, names)) return 2;
    return build(archive, dir, names);
}
