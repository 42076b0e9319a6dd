/*
 * Checks how dos::fnsplit cuts a path into drive, directory, name and extension, and which flag
 * bits it returns for the parts it found. A table of paths compares all four parts and the flags,
 * and a second test passes null for unwanted parts and then for the path itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos.hpp"

namespace {

TEST(Fnsplit, PartsAndFlags) {
    // 102 characters, more than a directory part can hold. The table expects the first 65, "/" and
    // 64 d's, with the DIRECTORY flag still set.
    const std::string long_dir = "/" + std::string(100, 'd') + "/";
    struct Case {
        std::string path;
        const char* drive;
        std::string dir;
        const char *name, *ext;
        int flags;
    } cases[] = {
        {"C:\\DARK\\DARK.GOB", "C:", "\\DARK\\", "DARK", ".GOB",
         dos::DRIVE | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
        {"/work/bin/brelk", "", "/work/bin/", "brelk", "", dos::DIRECTORY | dos::FILENAME},
        {"texlook.exe", "", "", "texlook", ".exe", dos::FILENAME | dos::EXTENSION},
        {"E:", "E:", "", "", "", dos::DRIVE},
        {"dir\\sub/", "", "dir\\sub/", "", "", dos::DIRECTORY},
        {"*.bm", "", "", "*", ".bm", dos::WILDCARDS | dos::FILENAME | dos::EXTENSION},
        {"a.b.c", "", "", "a.b", ".c", dos::FILENAME | dos::EXTENSION},
        {"..", "", "", "..", "", dos::FILENAME},
        {"  X:name", "X:", "", "name", "", dos::DRIVE | dos::FILENAME},
        // Each part is cut to its capacity.
        {"averyverylongname.extension", "", "", "averyver", ".ext", dos::FILENAME | dos::EXTENSION},
        {long_dir + "f", "", "/" + std::string(64, 'd'), "f", "", dos::DIRECTORY | dos::FILENAME},
        {"", "", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[dos::MAXDRIVE], dir[dos::MAXDIR], name[dos::MAXFILE], ext[dos::MAXEXT];
        // Filled with a non-zero byte, so a missing terminator shows in the comparison below.
        std::memset(dir, 'z', sizeof dir);
        EXPECT_EQ(dos::fnsplit(c.path.c_str(), drive, dir, name, ext), c.flags);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_EQ(std::string(dir), c.dir);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
    }
}

TEST(Fnsplit, NullPartsAreSkipped) {
    char name[dos::MAXFILE];
    EXPECT_EQ(dos::fnsplit("C:\\X\\Y.Z", nullptr, nullptr, name, nullptr),
              dos::DRIVE | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION);
    EXPECT_STREQ(name, "Y");
    // A null path gives no flags, and name is still written: the "Y" from the call before becomes
    // "".
    EXPECT_EQ(dos::fnsplit(nullptr, nullptr, nullptr, name, nullptr), 0);
    EXPECT_STREQ(name, "");
}

}  // namespace
