// Stands in for the user's programs (editor, pager, map editor, viewers,
// players, the game): appends one line a run to the file named by
// MENUS_RECORD, "name|cwd|arg|arg...", with the name it was started under;
// with MENUS_FAIL naming that name it ends with 3.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    if (const char* record = std::getenv("MENUS_RECORD")) {
        std::ofstream out(record, std::ios::app | std::ios::binary);
        out << name << '|' << std::filesystem::current_path().string();
        for (int i = 1; i < argc; ++i) out << '|' << argv[i];
        out << '\n';
    }
    // MENUS_FAIL=NAME: started as NAME, it says so and fails.
    if (const char* fail = std::getenv("MENUS_FAIL"); fail && name == fail) {
        std::printf("%s failed\n", name.c_str());
        return 3;
    }
    return 0;
}
