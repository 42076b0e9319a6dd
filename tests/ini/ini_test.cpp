/*
 * Checks the INI readers and writers of toolkit/ini.hpp on real files, comparing returned values
 * and, for the writers, the whole file byte for byte. A test typically puts a settings file into
 * the fixture's temporary directory, calls a reader or writer with its path, then looks at the
 * result and at what lies in the directory. Tables of cases fix the rules for matching names,
 * cutting values, converting numbers and placing lines. The last tests cover how a writer replaces
 * the file by way of a temporary one beside it, and what stays unchanged when it cannot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/support.hpp"
#include "toolkit/ini.hpp"

namespace {

namespace fs = std::filesystem;

// Puts a CR before each LF, so "A=1\nB=2" becomes "A=1\r\nB=2" and a last line without a line end
// stays without one. The input must hold bare LFs: a CR LF in it would come out with two CRs.
std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// GoogleTest makes a new fixture object for each test, so BRELK.INI is absent until put() or a
// writer makes it. file() only builds the path. Its string is a temporary, so c_str() on it holds
// only until the end of the statement.
class Ini : public ::testing::Test {
  protected:
    std::string file() const { return (tmp_ / "BRELK.INI").string(); }
    void put(const std::string& content) const { test::write_file(tmp_ / "BRELK.INI", content); }
    std::string content() const { return test::read_file(tmp_ / "BRELK.INI"); }

    test::TempDir tmp_;
};

// The result is the length of a value that was found, and 0 for the default. An empty value gives
// 0 as well, so only the buffer tells the two apart: "" against "dflt".
struct ReadCase {
    const char* what;
    std::string file;
    const char* key;
    std::string value;  // what Returned holds ("dflt" is the default)
    int result;
};

TEST_F(Ini, ReadStringMatchesHeadersAndKeysExactly) {
    // One piece of a long line is 254 characters. In the case below that uses it, KEY=hidden
    // starts at offset 254 of its line, which is the start of the second piece, and so it matches
    // like a line of its own.
    const std::string long_piece(254, 'a');
    const ReadCase cases[] = {
        {"found", "[SEC]\nKEY=v\n", "KEY", "v", 1},
        {"blank after the bracket opens nothing", "[SEC] \nKEY=v\n", "KEY", "dflt", 0},
        {"and ends the section before it", "[SEC]\nA=1\n[SEC] \nKEY=v\n", "KEY", "dflt", 0},
        {"section names keep their case", "[sec]\nKEY=v\n", "KEY", "dflt", 0},
        {"before the first header", "KEY=v\n[SEC]\n", "KEY", "dflt", 0},
        {"key spelt otherwise", "[SEC]\nkey=a\nKEY =b\n KEY=c\nKEYS=d\n;KEY=e\n", "KEY", "dflt", 0},
        {"the first matching line wins", "[SEC]\nKEYS=d\nKEY=e\nKEY=f\n", "KEY", "e", 1},
        {"value kept whole", "[SEC]\nKEY= a=b ;c \n", "KEY", " a=b ;c ", 8},
        {"empty value", "[SEC]\nKEY=\n", "KEY", "", 0},
        {"last line without line end", "[SEC]\nKEY=tail", "KEY", "tail", 4},
        {"other section in between", "[SEC]\nA=1\n[OTHER]\nKEY=o\n", "KEY", "dflt", 0},
        {"second stretch of the section", "[SEC]\nA=1\n[OTHER]\nKEY=o\n[SEC]\nKEY=2nd\n", "KEY",
         "2nd", 3},
        {"first stretch wins", "[SEC]\nKEY=1st\n[X]\n[SEC]\nKEY=2nd\n", "KEY", "1st", 3},
        {"a long line counts as several", "[SEC]\n" + long_piece + "KEY=hidden\n", "KEY", "hidden",
         6},
        {"no section at all", "A=1\nB=2\n", "A", "dflt", 0},
        {"empty file", "", "KEY", "dflt", 0},
    };
    for (const auto& c : cases) {
        // Both line ends must give the same value and length. A CR left on the value would show
        // here as a result of 2 instead of 1 for "v".
        for (bool dos_ends : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dos_ends ? " (CR LF)" : " (LF)"));
            put(dos_ends ? crlf(c.file) : c.file);
            char out[80];
            EXPECT_EQ(ReadIniString("SEC", c.key, "dflt", out, sizeof out, file().c_str()),
                      c.result);
            EXPECT_EQ(std::string(out), c.value);
        }
    }
}

TEST_F(Ini, ReadStringCutsToTheBuffer) {
    put("[SEC]\nKEY=0123456789\n");
    // The size counts the terminating null: 5 leaves room for "0123", and 11 just fits the ten
    // digits. The result is the length after the cut, not the length in the file. A default is cut
    // the same way but still returns 0.
    struct Case {
        const char* key;
        const char* def;
        int size;
        const char* value;
        int result;
    } cases[] = {
        {"KEY", "d", 5, "0123", 4},   {"KEY", "d", 11, "0123456789", 10},
        {"KEY", "d", 1, "", 0},       {"NONE", "abcdefgh", 4, "abc", 0},
        {"NONE", "abc", 4, "abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        char out[16];
        // The filler makes a write beyond the given size visible. The largest size in the table is
        // 11, so out[c.size] stays inside the 16 bytes.
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(ReadIniString("SEC", c.key, c.def, out, c.size, file().c_str()), c.result);
        EXPECT_STREQ(out, c.value);
        EXPECT_EQ(out[c.size], 'z');  // nothing written past Size bytes
    }
}

TEST_F(Ini, MissingFileGivesDefaults) {
    std::string missing = (tmp_ / "none.ini").string();
    char out[8];
    EXPECT_EQ(ReadIniString("SEC", "KEY", "dflt", out, sizeof out, missing.c_str()), 0);
    EXPECT_STREQ(out, "dflt");
    EXPECT_EQ(ReadIniInt("SEC", "KEY", 42, missing.c_str()), 42);
    EXPECT_EQ(ReadIniFloat("SEC", "KEY", 2.5f, missing.c_str()), 2.5f);
    EXPECT_EQ(fexists(missing.c_str()), 0);
    // A directory under that name exists, but reads as a file without settings.
    fs::create_directory(tmp_ / "dir.ini");
    std::string dir = (tmp_ / "dir.ini").string();
    EXPECT_EQ(fexists(dir.c_str()), 1);
    EXPECT_EQ(ReadIniString("SEC", "KEY", "dflt", out, sizeof out, dir.c_str()), 0);
    EXPECT_STREQ(out, "dflt");
}

TEST_F(Ini, FileNamesMatchWithoutRegardToCase) {
    put("[SEC]\nKEY=v\n");
    std::string other_case = (tmp_ / "brelk.ini").string();
    EXPECT_EQ(fexists(other_case.c_str()), 1);
    // The value "v" has no digits and converts to 0. Getting 0 and not the default 3 shows that
    // the file was found under the other spelling.
    EXPECT_EQ(ReadIniInt("SEC", "KEY", 3, other_case.c_str()), 0);
    WriteIniString("SEC", "KEY", "w", other_case.c_str());
    EXPECT_EQ(content(), "[SEC]\nKEY=w\n");
    EXPECT_FALSE(fs::exists(tmp_ / "brelk.ini"));
}

TEST_F(Ini, NumbersConvertAsAtolAndAtof) {
    // An empty value gives the default, but text without a number gives 0. Integers keep the low
    // 16 bits as a signed value: 65537 - 65536 = 1 and 40000 - 65536 = -25536. The integer stops
    // at the first character that is no digit, so "2e3" is 2, while the float reads the exponent
    // and gives 2000.
    struct Case {
        const char* text;
        int as_int;
        float as_float;
    } cases[] = {
        {"42", 42, 42.0f},      {"12abc", 12, 12.0f},        {"abc", 0, 0.0f},
        {"", 7, 0.5f},          {" -5", -5, -5.0f},          {"+3", 3, 3.0f},
        {"65537", 1, 65537.0f}, {"40000", -25536, 40000.0f}, {"1.5", 1, 1.5f},
        {"2e3", 2, 2000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool dos_ends : {false, true}) {
            std::string text = std::string("[SEC]\nN=") + c.text + "\n";
            put(dos_ends ? crlf(text) : text);
            EXPECT_EQ(ReadIniInt("SEC", "N", 7, file().c_str()), c.as_int);
            EXPECT_EQ(ReadIniFloat("SEC", "N", 0.5f, file().c_str()), c.as_float);
        }
    }
    // Too large for a floating-point number: the conversion overflows to infinity and does not
    // fall back to the default.
    put("[SEC]\nN=1e999\n");
    EXPECT_TRUE(std::isinf(ReadIniFloat("SEC", "N", 0.5f, file().c_str())));
    EXPECT_EQ(ReadIniInt("SEC", "MISSING", -9, file().c_str()), -9);
}

struct WriteCase {
    const char* what;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

TEST_F(Ini, WriteStringPlacesTheLine) {
    // Longer than one piece of 254 characters, so an old line "KEY=" plus 300 x's spans two. If
    // only the first piece were dropped, the remaining 50 x's would stay in the file as a line.
    const std::string long_value(300, 'x');
    const std::string long_other = "X=" + std::string(300, 'y') + "\n";
    // A new section starts with a line end of its own. That leaves a blank line after a finished
    // last line, and ends an unfinished one. A new key goes right below the first header of the
    // section, even if a later stretch of it holds the key; the readers take the first match, so
    // they then see the new value. The longest line written is 80 characters before the LF: "K="
    // and 78 of the 100 w's.
    const WriteCase cases[] = {
        {"missing section: line end, header, key", "[A]\nX=1\n", "KEY", "v",
         "[A]\nX=1\n\n[SEC]\nKEY=v\n"},
        {"missing section after a last line without line end", "[A]\nX=1", "KEY", "v",
         "[A]\nX=1\n[SEC]\nKEY=v\n"},
        {"missing key: first line of the section", "[SEC]\nA=1\n[B]\n", "KEY", "v",
         "[SEC]\nKEY=v\nA=1\n[B]\n"},
        {"existing key: only its first line", "[SEC]\nA=1\nKEY=old\nKEY=2nd\n[B]\nKEY=b\n", "KEY",
         "v", "[SEC]\nA=1\nKEY=v\nKEY=2nd\n[B]\nKEY=b\n"},
        {"header as the last line", "[A]\n[SEC]\n", "KEY", "v", "[A]\n[SEC]\nKEY=v\n"},
        {"header as the last line without line end", "[A]\n[SEC]", "KEY", "v",
         "[A]\n[SEC]\nKEY=v\n"},
        {"key only in the second occurrence", "[SEC]\nA=1\n[B]\n[SEC]\nKEY=old\n", "KEY", "v",
         "[SEC]\nKEY=v\nA=1\n[B]\n[SEC]\nKEY=old\n"},
        {"a key before the first header is not the section's", "KEY=top\n[SEC]\n", "KEY", "v",
         "KEY=top\n[SEC]\nKEY=v\n"},
        {"CR LF lines are written with LF", "[SEC]\r\nKEY=old\r\nB=2\r\n", "KEY", "v",
         "[SEC]\nKEY=v\nB=2\n"},
        {"an old key line longer than a piece goes whole", "[SEC]\nKEY=" + long_value + "\nB=2\n",
         "KEY", "v", "[SEC]\nKEY=v\nB=2\n"},
        {"long lines are copied unchanged", "[A]\n" + long_other + "[SEC]\nKEY=o\n", "KEY", "v",
         "[A]\n" + long_other + "[SEC]\nKEY=v\n"},
        {"the key and value are cut to the line buffer", "[SEC]\n", "K", std::string(100, 'w'),
         "[SEC]\nK=" + std::string(78, 'w') + "\n"},
        {"empty file", "", "KEY", "v", "\n[SEC]\nKEY=v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before);
        EXPECT_EQ(WriteIniString("SEC", c.key.c_str(), c.value.c_str(), file().c_str()), 0);
        EXPECT_EQ(content(), c.after);
        // The temporary file lies in the same directory under a name made from the file's own, and
        // must be gone after a successful write.
        EXPECT_FALSE(fs::exists(tmp_ / ".BRELK.INI.brelk-tmp"));
    }
}

TEST_F(Ini, WritersCreateAMissingFileAndReadBack) {
    EXPECT_EQ(WriteIniFloat("SEC", "KEY", 1.5f, file().c_str()), 0);
    // A file that was missing starts with the header at once, unlike an existing empty file, which
    // gets a blank line first. Floats are written with six decimals.
    EXPECT_EQ(content(), "[SEC]\nKEY=1.500000\n");
    EXPECT_EQ(WriteIniInt("SEC", "N", -12, file().c_str()), 0);
    EXPECT_EQ(WriteIniString("OTHER", "S", "text", file().c_str()), 0);
    // N stands above KEY because a new key is inserted directly below the header, not at the end
    // of the section.
    EXPECT_EQ(content(), "[SEC]\nN=-12\nKEY=1.500000\n\n[OTHER]\nS=text\n");
    EXPECT_EQ(ReadIniInt("SEC", "N", 0, file().c_str()), -12);
    EXPECT_EQ(ReadIniFloat("SEC", "KEY", 0, file().c_str()), 1.5f);
    char out[8];
    EXPECT_EQ(ReadIniString("OTHER", "S", "", out, sizeof out, file().c_str()), 4);
    EXPECT_STREQ(out, "text");
}

TEST_F(Ini, WritersReplaceTheFileOnlyWhenTheNewOneIsComplete) {
    const std::string before = "[SEC]\nKEY=old\n";
    put(before);
    // The old file is replaced, not rewritten in place: a second link keeps it.
    fs::create_hard_link(tmp_ / "BRELK.INI", tmp_ / "link.ini");
    EXPECT_EQ(WriteIniString("SEC", "KEY", "new", file().c_str()), 0);
    EXPECT_EQ(content(), "[SEC]\nKEY=new\n");
    EXPECT_EQ(test::read_file(tmp_ / "link.ini"), before);

    // The temporary file cannot be named (every one of its 64 names is taken
    // by something no writer removes): nothing changes, and each writer says so.
    put(before);
    fs::create_directory(tmp_ / ".BRELK.INI.brelk-tmp");
    // The plain name and the suffixes .1 to .63 make up the 64 names.
    for (int i = 1; i < 64; ++i)
        fs::create_directory(tmp_ / (".BRELK.INI.brelk-tmp." + std::to_string(i)));
    EXPECT_EQ(WriteIniString("SEC", "KEY", "new", file().c_str()), -1);
    // KEY in SEC takes the path that replaces a line, and the section NEW the one that appends.
    // Both must report the failure.
    EXPECT_EQ(WriteIniString("NEW", "KEY", "new", file().c_str()), -1);
    EXPECT_EQ(WriteIniInt("SEC", "KEY", 1, file().c_str()), -1);
    EXPECT_EQ(WriteIniFloat("SEC", "KEY", 1.0f, file().c_str()), -1);
    EXPECT_EQ(content(), before);
    EXPECT_TRUE(fs::is_directory(tmp_ / ".BRELK.INI.brelk-tmp"));
    fs::remove(tmp_ / ".BRELK.INI.brelk-tmp");
    for (int i = 1; i < 64; ++i) fs::remove(tmp_ / (".BRELK.INI.brelk-tmp." + std::to_string(i)));

    // A settings "file" that cannot be read stays as it is, and no temporary is left.
    fs::create_directory(tmp_ / "DIR.INI");
    std::string dir = (tmp_ / "DIR.INI").string();
    EXPECT_EQ(WriteIniString("SEC", "KEY", "new", dir.c_str()), -1);
    EXPECT_TRUE(fs::is_directory(tmp_ / "DIR.INI"));
    EXPECT_FALSE(fs::exists(tmp_ / ".DIR.INI.brelk-tmp"));
    EXPECT_EQ(WriteIniString("SEC", "KEY", "new", nullptr), -1);
    EXPECT_EQ(WriteIniString("SEC", "KEY", "new", ""), -1);

    // A name ending in "$$$" is a settings file like any other.
    test::write_file(tmp_ / "SET.$$$", before);
    std::string dollars = (tmp_ / "SET.$$$").string();
    EXPECT_EQ(WriteIniString("SEC", "KEY", "new", dollars.c_str()), 0);
    EXPECT_EQ(test::read_file(tmp_ / "SET.$$$"), "[SEC]\nKEY=new\n");
}

TEST_F(Ini, WritersReplaceLinksAtTheFileAndItsTemporaryNameWithoutFollowingThem) {
    const std::string before = "[SEC]\nKEY=old\n";
    // The first round has the link in place of the settings file itself, the second at the name of
    // the temporary file.
    for (const char* planted : {"BRELK.INI", ".BRELK.INI.brelk-tmp"}) {
        SCOPED_TRACE(planted);
        // Clears what the round before left. fs::remove does not fail on a missing name, and on a
        // link it removes the link, not its target.
        fs::remove(tmp_ / "BRELK.INI");
        fs::remove(tmp_ / ".BRELK.INI.brelk-tmp");
        test::write_file(tmp_ / "victim", before);
        // In the first round the link itself has to take the name BRELK.INI, and create_symlink
        // fails if the name is in use. The old settings are then read through the link from
        // "victim".
        if (std::string(planted) != "BRELK.INI") put(before);
        fs::create_symlink(tmp_ / "victim", tmp_ / planted);
        EXPECT_EQ(WriteIniString("SEC", "KEY", "new", file().c_str()), 0);
        EXPECT_FALSE(fs::is_symlink(tmp_ / "BRELK.INI"));
        EXPECT_EQ(content(), "[SEC]\nKEY=new\n");
        EXPECT_EQ(test::read_file(tmp_ / "victim"), before);
        // fs::exists follows links and "victim" is still there, so a link left at this name would
        // be noticed.
        EXPECT_FALSE(fs::exists(tmp_ / ".BRELK.INI.brelk-tmp"));
    }
}

}  // namespace
