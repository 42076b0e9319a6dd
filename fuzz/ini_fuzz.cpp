// Settings files of any bytes: the readers and a writer on top of them.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_file.hpp"
#include "toolkit/ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& ini = fuzz::write_input(data, size, ".INI");
    const char* name = ini.c_str();
    char value[100];
    const char* sections[] = {"TOOLS", "BRELK-COLORS", "A", ""};
    const char* keys[] = {"EDIT", "MENU_FORE", "K", ""};
    for (const char* s : sections)
        for (const char* k : keys) {
            ReadIniString(s, k, "default", value, sizeof value, name);
            ReadIniInt(s, k, 7, name);
            ReadIniFloat(s, k, 1.5f, name);
        }
    WriteIniString("TOOLS", "EDIT", "nano %s", name);
    WriteIniInt("NEW", "K", 42, name);
    ReadIniString("NEW", "K", "", value, sizeof value, name);
    std::remove(name);
    return 0;
}
