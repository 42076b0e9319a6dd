// levcheck: a level's findings on standard output, the exit code their worst.
#include "companions/levcheck/levcheck.hpp"

#include <cstdio>
#include <memory>
#include <set>

#include "companions/args.hpp"
#include "companions/level_files.hpp"
#include "dark/dark.hpp"
#include "level/check.hpp"
#include "platform/dos/dos.hpp"
#include "toolkit/ini.hpp"

namespace levcheck {
namespace {

// Only the letters a to z change, and other bytes stay as they are. Archive entries and looked-up
// names both pass through here, so they match whatever their case.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The texture names a name can be: no path of its own, so that a name from
// the level cannot reach outside the two directories.
bool plain(const std::string& name) {
    // The colon is refused as well as the slashes, since "C:WALL.BM" holds no slash and yet names
    // another drive.
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "." &&
           name != "..";
}

}  // namespace

// The settings and the archive's directory are read once, here; the two loose directories are
// probed anew at each lookup.
std::function<bool(const std::string&)> texture_finder() {
    auto gob = std::make_shared<std::set<std::string>>();
    char dir[256];
    ReadIniString("INSTALLED", "DIR", "c:\\dark", dir, sizeof dir, "BRELK.INI");
    const std::string path = std::string(dir) + "\\textures.gob";
    const int f = dos::open(path, dos::RDONLY | dos::BINARY);
    // An archive that does not open is no error: the set stays empty and only the loose files
    // count.
    if (f >= 0) {
        dark::Directory d;
        dark::walk_directory(f, d, [&](const dark::GOB_INDEX_ENTRY& e) {
            gob->insert(upper(dark::entry_name(e)));
            return true;
        });
        dos::close(f);
    }
    // Captured by value, the shared pointer keeps the set alive after this function returns, and
    // copies of the finder share it.
    return [gob](const std::string& name) {
        if (!plain(name)) return false;
        // The set is asked first, so the disk is touched only for names the archive lacks.
        return gob->count(upper(name)) > 0 || dos::exists("textures\\" + name) ||
               dos::exists("brqplus\\" + name);
    };
}

int levcheck_main(int argc, char** argv) {
    if (argc != 2 || companions::refuses_dash("levcheck", argc, argv)) {
        std::fprintf(stderr, "Usage is levcheck dark\\NAME.LEV\n");
        return 4;
    }
    companions::LevelFiles files;
    if (!companions::read_level_files(argv[1], files)) {
        std::fprintf(stderr, "levcheck: %s\n", files.failed.c_str());
        return 3;
    }
    const level::Model m = companions::model_of(files);
    level::CheckSettings settings;
    settings.texture_exists = texture_finder();
    const auto findings = level::check_level(m, settings);
    int worst = 0;
    for (const auto& f : findings) {
        const std::string& file = f.file == level::kLevFile ? files.lev_name
                                  : f.file == level::kOFile ? files.o_name
                                                            : files.inf_name;
        std::printf("%s:%ld: %s: %s\n", file.c_str(), f.line, f.error ? "error" : "warning",
                    f.text.c_str());
        // The worst only rises: an error followed by a warning gives max(2, 1) = 2, and no
        // findings leave 0.
        worst = std::max(worst, f.error ? 2 : 1);
    }
    return worst;
}

}  // namespace levcheck
