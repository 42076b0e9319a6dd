/*
 * Builds an archive that mixes ordinary entries with dangerously named ones, and inspects a
 * directory tree for the results of extracting it. hostile_archive also returns the expected
 * harmless files, in the same path-to-contents form that snapshot produces. payload_traces finds
 * what the payload leaves behind if it is run.
 */
#include "tests/support/hostile.hpp"

#include <cctype>
#include <cstdio>

#include "tests/support/support.hpp"

namespace test {

namespace {

// Names that, extracted, would replace the running batch or the extractor the
// batch starts, or that name something other than a file in this directory.
const char* const kHostileNames[] = {
    "GOBX$$$.BAT",  "gobx$$$.bat", "GoBx$$$.BaT", "PULLFILE.BAT", "pullfile.com",
    "PullFile.Exe", "PULLFILE",    "pullfile",    "..",           ".",
    "..\\UP.TXT",   "../UP.TXT",   "..\\..\\UP",  "C:UP.TXT",     "C:\\UP.TXT",
    "/tmp/UP.TXT",  "SUB\\X.TXT",  "SUB/X.TXT",   "A B.TXT",      "A\tB.TXT",
    "X|Y.TXT",      "X>UP.TXT",    "X<Y.TXT",     "X%PATH%",      "X\"Y.TXT",
    "X\nY.TXT",     "X\rY.TXT",    "X\x1b]0;T",   "X\x7fY.TXT",
};

std::string payload() {
    std::string batch =
        "echo owned > PWNED\r\necho owned > ..\\PWNED1\r\necho owned > \\PWNED2\r\n";
    // The shell script goes first in the text because #! counts only at the very start of a file.
    // The file names differ, so a trace tells which script ran: PWNED3 and PWNED4 come from this
    // one.
    std::string script = "#!/bin/sh\ntouch PWNED3 ../PWNED4\n";
    // Long enough to reach past any line a reader of the old batch stood at.
    std::string text = script;
    while (text.size() < 70000) text += batch;
    return text;
}

}  // namespace

HostileArchive hostile_archive(std::size_t ordinary) {
    HostileArchive a;
    const Bytes evil = bytes_of(payload());
    const std::size_t hostile = sizeof kHostileNames / sizeof kHostileNames[0];
    // The hostile entries spread over the directory: first, among the
    // others, and last.
    const std::size_t every = ordinary / hostile + 1;
    // With 100 ordinary entries and the 29 names above, every is 100 / 29 + 1 = 4: 25 names go in
    // at 0, 4, ... 96 and the other 4 follow the loop. The + 1 also keeps the divisor from being
    // zero.
    std::size_t next_hostile = 0;
    for (std::size_t i = 0; i < ordinary; ++i) {
        if (i % every == 0 && next_hostile < hostile)
            a.entries.emplace_back(kHostileNames[next_hostile++], evil);
        char name[16];
        std::snprintf(name, sizeof name, "F%04zu.TXT", i);
        std::string data = std::string("data of ") + name;
        a.entries.emplace_back(name, bytes_of(data));
        a.harmless[name] = data;
        // True once when ordinary is above 0; with 0 the loop never runs and there are no twins.
        if (i == ordinary / 2) {
            a.entries.emplace_back("TWIN.TXT", bytes_of("first twin"));
            a.entries.emplace_back("twin.txt", bytes_of("second twin"));
            a.harmless["TWIN.TXT"] = "first twin";
        }
    }
    while (next_hostile < hostile) a.entries.emplace_back(kHostileNames[next_hostile++], evil);
    return a;
}

std::vector<std::filesystem::path> payload_traces(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = e.path().filename().string();
        // toupper is undefined for negative values, hence the cast to unsigned char first.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name.rfind("PWNED", 0) == 0) found.push_back(e.path());
    }
    return found;
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    // Links are tested before regular files because is_regular_file follows a link and would
    // report on its target. Directories get no entry, so an empty one does not show.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string rel = std::filesystem::relative(e.path(), root).string();
        if (e.is_symlink())
            files[rel] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[rel] = read_file(e.path());
    }
    return files;
}

}  // namespace test
