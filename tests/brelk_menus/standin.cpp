// Stands in for the user's programs (editor, pager, map editor, viewers,
// players, the game): appends one line a run to the file named by
// MENUS_RECORD, "name|cwd|arg|arg...", with the name it was started under.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("MENUS_RECORD");
    if (record == nullptr) return 0;
    std::ofstream out(record, std::ios::app | std::ios::binary);
    out << std::filesystem::path(argv[0]).filename().string() << '|'
        << std::filesystem::current_path().string();
    for (int i = 1; i < argc; ++i) out << '|' << argv[i];
    out << '\n';
    return 0;
}
