// lvlnames JEDI.LVL: lists the levels of the game's level list, one a line,
// as "%-8s %s" with the level's base name and its title.
// The list holds a "LEVELS n" line, then one line a level: title, base name
// and path, separated by commas (the title may hold commas of its own; the
// last two fields are the base name and the path). Lines before LEVELS,
// blank lines and lines starting with '#' are skipped.
// A base name that is empty, longer than 8 characters or holds a blank is
// reported and left out, so that every line printed starts with a base name
// and a blank.
// Exit codes: 0 done, 1 usage, 2 the list cannot be read, 3 the list is damaged.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "companions/args.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace {

constexpr int kLineSize = 256;
constexpr std::size_t kMaxBaseName = 8;

std::string trim(std::string s) {
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    std::string::size_type start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// Reads one line, cut to the buffer; the rest of an overlong line is skipped.
bool next_line(std::FILE* in, std::string& line) {
    char buf[kLineSize];
    if (!dos::fgets(buf, sizeof buf, in)) return false;
    if (!std::strchr(buf, '\n')) {
        int c;
        while ((c = std::fgetc(in)) != EOF && c != '\n') {
        }
    }
    line = trim(buf);
    return true;
}

bool skipped(const std::string& line) {
    return line.empty() || line[0] == '#';
}

// "LEVELS n" in any case; count receives n.
bool levels_line(const std::string& line, long& count) {
    if (line.size() < 6 || !dos::iequal(std::string_view(line).substr(0, 6), "LEVELS"))
        return false;
    if (line.size() > 6 && line[6] != ' ' && line[6] != '\t') return false;
    const char* digits = line.c_str() + 6;
    char* end = nullptr;
    count = std::strtol(digits, &end, 10);
    return end != digits && trim(end).empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || companions::refuses_dash("lvlnames", argc, argv)) {
        std::fprintf(stderr, "Usage is lvlnames jedi.lvl\n");
        return 1;
    }
    std::FILE* in = dos::fopen(argv[1], "rt");
    if (!in) {
        std::fprintf(stderr, "lvlnames: cannot open %s\n", argv[1]);
        return 2;
    }
    std::string line;
    long count = -1;
    bool found = false;
    while (!found && next_line(in, line)) found = levels_line(line, count);
    if (!found || count < 0) {
        std::fprintf(stderr, "lvlnames: %s: no \"LEVELS n\" line\n", argv[1]);
        std::fclose(in);
        return 3;
    }

    int result = 0;
    long listed = 0;
    int number = 0;
    while (listed < count && next_line(in, line)) {
        ++number;
        if (skipped(line)) continue;
        ++listed;
        std::string::size_type last = line.rfind(',');
        std::string::size_type middle =
            last == std::string::npos || last == 0 ? std::string::npos : line.rfind(',', last - 1);
        if (middle == std::string::npos) {
            std::fprintf(stderr, "lvlnames: level %ld: no title, base name and path\n", listed);
            result = 3;
            continue;
        }
        std::string title = trim(line.substr(0, middle));
        std::string base = trim(line.substr(middle + 1, last - middle - 1));
        if (base.empty() || base.size() > kMaxBaseName ||
            base.find_first_of(" \t") != std::string::npos) {
            std::fprintf(stderr,
                         "lvlnames: level %ld: \"%s\" is no base name of 1 to 8 characters\n",
                         listed, base.c_str());
            result = 3;
            continue;
        }
        std::printf("%-8s %s\n", base.c_str(), title.c_str());
    }
    std::fclose(in);
    if (listed < count) {
        std::fprintf(stderr, "lvlnames: %s: %ld levels announced, %ld found\n", argv[1], count,
                     listed);
        result = 3;
    }
    return result;
}
