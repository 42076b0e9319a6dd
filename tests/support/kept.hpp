// What a backup folder holds, as a user restoring a file sees it: dated
// folders, each with the kept files at their paths.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace test {

// The contents of every kept version of `rel` below backup's dated
// folders, oldest first.
std::vector<std::string> kept_versions(const std::filesystem::path& backup, const std::string& rel);
// Every file kept, as its path below its dated folder.
std::multiset<std::string> kept_paths(const std::filesystem::path& backup);

}  // namespace test
