// A BRELK directory for the user's own game: the game directory checked and
// the desktop entry that starts BRELK there.
#include "tools/mkdemo/workspace.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace mkdemo {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A value of the string type: backslashes doubled (control characters were
// refused before).
std::string string_value(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Exec: the program path as one quoted argument, with the characters the
// quoting reserves escaped and % doubled for the field codes; then the
// string-level escaping.
std::string exec_value(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return string_value(quoted);
}

}  // namespace

std::string check_game_dir(const fs::path& game) {
    std::error_code ec;
    if (!fs::is_directory(game, ec)) return game.string() + " is not a directory";
    for (const auto& entry : fs::directory_iterator(game, ec)) {
        const std::string name = lower(entry.path().filename().string());
        if ((name == "drive.cd" || (name.size() > 4 && name.ends_with(".gob"))) &&
            entry.is_regular_file(ec))
            return {};
    }
    return game.string() +
           " holds neither a GOB archive nor drive.cd: it is not the game's installation";
}

std::string check_workspace_dir(const fs::path& dir) {
    if (!dir.is_absolute()) return dir.string() + " is not an absolute path";
    for (unsigned char c : dir.string())
        if (c < 0x20 || c == 0x7F) return "the directory's name holds a control character";
    return {};
}

std::string desktop_entry(const fs::path& dir) {
    const std::string name = dir.filename().empty() ? dir.string() : dir.filename().string();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=BRELK (" +
           string_value(name) +
           ")\n"
           "Comment=Extract, view and convert the game's data in " +
           string_value(dir.string()) +
           "\n"
           // No terminal shows what a failed start prints: it shows in a window.
           "Exec=env BRELK_STARTUP_WINDOW=1 " +
           exec_value((dir / "brelk").string()) +
           "\n"
           "Path=" +
           string_value(dir.string()) +
           "\n"
           "Icon=brelk\n"
           "Terminal=false\n"
           "Categories=Game;Development;\n";
}

fs::path desktop_entry_path(const fs::path& dir) {
    fs::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = fs::path(home) / ".local" / "share";
    else
        return {};
    // FNV-1a of the path, so that two workspaces of one name get two entries.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : dir.string()) hash = (hash ^ c) * 16777619u;
    std::string id;
    for (unsigned char c : dir.filename().string())
        id += std::isalnum(c) ? static_cast<char>(c) : '_';
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return base / "applications" / ("brelk-" + id.substr(0, 40) + suffix + ".desktop");
}

}  // namespace mkdemo
