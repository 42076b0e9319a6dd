// Stand-in resolver: separators only. Replaced by the full resolver.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/dos/dos.hpp"

namespace dos {

bool is_dos_form(std::string_view path) {
    return path.find('\\') != std::string_view::npos ||
           (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

std::string resolve(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string resolve_new(std::string_view path) { return resolve(path); }

bool exists(std::string_view path) { return ::access(resolve(path).c_str(), F_OK) == 0; }

bool set_drive(char) { return false; }
char current_drive() { return 0; }
bool chdir(std::string_view path) { return ::chdir(resolve(path).c_str()) == 0; }
std::string getcwd() { return std::filesystem::current_path().string(); }
void reset_drives() {}

}  // namespace dos
