// Settings files of any bytes: the line reader in memory for many sections
// and keys, then the readers and the writers through a file in memory.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_file.hpp"
#include "platform/dos/ini_scan.hpp"
#include "toolkit/ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char value[100];
    if (size > 0) {
        std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (!f) return 0;
        const char* sections[] = {"TOOLS", "BRELK-COLORS", "A", ""};
        const char* keys[] = {"EDIT", "MENU_FORE", "K", ""};
        for (const char* s : sections)
            for (const char* k : keys) {
                std::rewind(f);
                dos::IniFound found = dos::ini_find(f, s, k, value, sizeof value);
                if (found.length >= static_cast<long>(sizeof value) ||
                    (found.length >= 0 && found.length != static_cast<long>(std::strlen(value))))
                    __builtin_trap();  // the value always fits and is terminated
            }
        std::fclose(f);
    }
    const std::string& ini = fuzz::write_input(data, size, ".INI");
    const char* name = ini.c_str();
    ReadIniInt("BRELK-COLORS", "MENU_FORE", 7, name);
    WriteIniString("TOOLS", "EDIT", "nano %s", name);
    ReadIniString("TOOLS", "EDIT", "", value, sizeof value, name);
    std::remove(name);
    return 0;
}
