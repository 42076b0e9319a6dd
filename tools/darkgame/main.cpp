// dark [-uARCHIVE]: stands in for the game in the sample installation. It
// says where it was started, lists the entries of the archive that -u names
// (as the game loads such an archive from its own directory), waits for a
// key and ends with 0; 1 when the archive cannot be read.
#include <cstdio>
#include <cstring>
#include <string>

#include "dark/dark.hpp"
#include "platform/dos/dos.hpp"
#include "toolkit/keys.hpp"

namespace {

int list_archive(const char* name) {
    int f = dos::open(name, dos::RDONLY | dos::BINARY);
    if (f < 0) {
        std::printf("Cannot open the archive %s\n", name);
        return 1;
    }
    dark::Directory dir;
    bool ok = dark::read_directory(f, dir) && dir.magic_ok;
    dos::close(f);
    if (!ok) {
        std::printf("%s is not a GOB archive\n", name);
        return 1;
    }
    std::printf("Loading %s: %zu entries\n", name, dir.entries.size());
    for (const auto& e : dir.entries)
        std::printf("  %-12s %8ld\n", dark::escape_name(dark::entry_name(e)).c_str(),
                    static_cast<long>(e.LEN));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("DARK stand-in started in %s\n", dos::getcwd().c_str());
    int result = 0;
    bool loaded = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-u", 2) == 0 && argv[i][2]) {
            result |= list_archive(argv[i] + 2);
            loaded = true;
        } else {
            std::printf("Option ignored: %s\n", argv[i]);
        }
    }
    if (!loaded) std::printf("No extra archive given.\n");
    std::printf("Press any key to quit.\n");
    std::fflush(stdout);
    getVK();
    return result;
}
