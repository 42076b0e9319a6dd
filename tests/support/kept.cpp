/*
 * Lists what a backup folder holds by walking its dated subfolders. Both queries take those from
 * folders() in name order, and a backup folder that does not exist gives an empty result.
 */
#include "tests/support/kept.hpp"

#include <algorithm>

#include "tests/support/support.hpp"

namespace test {

namespace {

std::vector<fs::path> folders(const fs::path& backup) {
    std::vector<fs::path> out;
    if (fs::exists(backup))
        for (const auto& e : fs::directory_iterator(backup))
            // The dated folders; not what the pruning dropped (.dropped).
            if (e.is_directory() && e.path().filename().string()[0] != '.') out.push_back(e.path());
    // directory_iterator promises no order; sorting by path gives oldest first as long as the
    // folder names sort by date.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<std::string> kept_versions(const fs::path& backup, const std::string& rel) {
    std::vector<std::string> out;
    for (const fs::path& f : folders(backup))
        if (fs::is_regular_file(f / rel)) out.push_back(read_file(f / rel));
    return out;
}

// A path kept in two dated folders counts twice, hence the multiset.
std::multiset<std::string> kept_paths(const fs::path& backup) {
    std::multiset<std::string> out;
    for (const fs::path& f : folders(backup))
        for (const auto& e : fs::recursive_directory_iterator(f))
            if (e.is_regular_file() && e.path().filename() != ".brelk-kept")
                out.insert(fs::relative(e.path(), f).string());
    return out;
}

}  // namespace test
