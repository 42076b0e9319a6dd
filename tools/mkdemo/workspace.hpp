// The parts of a BRELK directory for the user's own installation of the game
// that are not the sample's: the check of the game directory and the
// desktop entry that starts BRELK there.
#pragma once

#include <filesystem>
#include <string>

namespace mkdemo {

// Empty when game is a directory holding a GOB archive or drive.cd (the
// game's archives may all be on its CD), else why it is refused.
std::string check_game_dir(const std::filesystem::path& game);

// Empty when dir can name a workspace: an absolute path without control
// characters (a desktop entry has one line per key).
std::string check_workspace_dir(const std::filesystem::path& dir);

// The desktop entry that starts dir/brelk in dir (dir absolute, checked).
std::string desktop_entry(const std::filesystem::path& dir);

// Where the entry of dir goes: XDG_DATA_HOME/applications, or
// HOME/.local/share/applications; the name tells workspaces apart. Empty
// when neither variable is set.
std::filesystem::path desktop_entry_path(const std::filesystem::path& dir);

}  // namespace mkdemo
