// A level's three files read for the companions that take a .LEV: the LEV
// named, and the .O and .INF beside it (the name with its extension
// replaced), each up to the model's size cap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/model.hpp"
#include "platform/dos/dos.hpp"

namespace companions {

enum class FileRead { kRead, kMissing, kTooLarge, kUnreadable };

inline FileRead read_level_file(const std::string& name, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!dos::exists(name)) return FileRead::kMissing;
    const int f = dos::open(name, dos::RDONLY | dos::BINARY);
    if (f < 0) return FileRead::kUnreadable;
    const long size = dos::filelength(f);
    dos::close(f);
    if (size > level::kMaxLevelFileBytes) return FileRead::kTooLarge;
    return dos::read_whole_file(name, out, level::kMaxLevelFileBytes) ? FileRead::kRead
                                                                      : FileRead::kUnreadable;
}

// NAME.LEV with its extension replaced by ext (".O", ".INF").
inline std::string beside(const std::string& lev, const char* ext) {
    const std::string::size_type cut = lev.find_last_of("./\\");
    const std::string base = cut != std::string::npos && lev[cut] == '.' ? lev.substr(0, cut) : lev;
    return base + ext;
}

struct LevelFiles {
    std::string lev_name, o_name, inf_name;
    std::vector<std::uint8_t> lev, o, inf;
    bool has_o = false, has_inf = false;
    std::string failed;  // the file that could not be read, and why
};

// Reads the three; false with `failed` set when the LEV is missing, or any
// of them too large or unreadable.
inline bool read_level_files(const std::string& lev, LevelFiles& out) {
    out.lev_name = lev;
    out.o_name = beside(lev, ".O");
    out.inf_name = beside(lev, ".INF");
    auto one = [&](const std::string& name, std::vector<std::uint8_t>& bytes, bool needed,
                   bool& has) {
        switch (read_level_file(name, bytes)) {
            case FileRead::kRead:
                has = true;
                return true;
            case FileRead::kMissing:
                if (!needed) return true;
                out.failed = name + " doesn't exist";
                return false;
            case FileRead::kTooLarge:
                out.failed = name + " is too large (over 8 MiB)";
                return false;
            case FileRead::kUnreadable:
                out.failed = name + " cannot be read";
                return false;
        }
        return false;
    };
    bool lev_read = false;
    return one(lev, out.lev, true, lev_read) && one(out.o_name, out.o, false, out.has_o) &&
           one(out.inf_name, out.inf, false, out.has_inf);
}

inline level::Model model_of(const LevelFiles& f) {
    const level::Bytes o(f.o.data(), f.o.size()), inf(f.inf.data(), f.inf.size());
    return level::read_model(level::Bytes(f.lev.data(), f.lev.size()), f.has_o ? &o : nullptr,
                             f.has_inf ? &inf : nullptr, f.lev_name, f.o_name);
}

}  // namespace companions
