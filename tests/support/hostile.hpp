// An archive as a hostile mod could ship it: ordinary entries, and entries
// whose names try to run a command during an extraction or to reach outside
// the directory extracted into. Every hostile entry's data is a batch and a
// shell script that would leave a file named PWNED wherever it ran.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/gobfile.hpp"

namespace test {

struct HostileArchive {
    GobEntries entries;                           // in directory order
    std::map<std::string, std::string> harmless;  // what a safe extraction writes
};

// `ordinary` entries F0000.TXT, F0001.TXT, ... with the hostile ones among
// them, and the case twins TWIN.TXT and twin.txt (the first wins).
HostileArchive hostile_archive(std::size_t ordinary);

// Every file below `root` whose name starts with PWNED, in any case.
std::vector<std::filesystem::path> payload_traces(const std::filesystem::path& root);

// Every regular file and link below root, by path relative to root, with its
// contents (a link's target).
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

}  // namespace test
