// BRELK's directory: where the program's settings came from, the same for
// every program of one session.
#include <cstdlib>

#include "platform/dos/dos.hpp"
#include "platform/dos/paths.hpp"

namespace dos {

namespace {

// An absolute directory that holds BRELK.INI (any case).
bool holds_settings(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return false;
    return detail::match_entry(dir, "BRELK.INI").has_value();
}

std::string find_brelk_directory() {
    if (const char* inherited = std::getenv("BRELK_DIR"); inherited && holds_settings(inherited)) {
        std::string dir(inherited);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }
    std::string start = detail::host_cwd();
    if (!holds_settings(start)) return {};
    ::setenv("BRELK_DIR", start.c_str(), 1);
    return start;
}

}  // namespace

const std::string& brelk_directory() {
    // Asked first at the start, before any directory change of the run: the
    // drive table reads BRELK.INI from the same place.
    static const std::string dir = find_brelk_directory();
    return dir;
}

}  // namespace dos
