// Which entry names may become file names, the DOS 8.3 check, and the
// printable form of a name.
#include <gtest/gtest.h>

#include <string>

#include "dark/dark.hpp"

namespace {

// Copies at most 13 bytes and adds no terminator, so a name of 13 fills the field completely and a
// longer one is cut. Zero bytes inside the string are copied too, because its size decides the
// length.
dark::GOB_INDEX_ENTRY entry_of(const std::string& bytes) {
    dark::GOB_INDEX_ENTRY e;
    for (std::size_t i = 0; i < bytes.size() && i < e.NAME.size(); ++i) e.NAME[i] = bytes[i];
    return e;
}

TEST(PlainName, OnlyNamesThatStayInTheCurrentDirectoryAndOneWord) {
    // Refused are path separators, the drive colon, blanks, control bytes, and the quote, percent,
    // pipe and redirection signs. Of the names made of dots only "." and ".." are refused, so
    // "..." passes. Bytes from 0x80 up pass as well, and must not be taken for control bytes where
    // char is signed.
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"JEDI.LVL", true},
        {"A", true},
        {"TWELVECHARS1", true},
        {"THIRTEENCHARS", false},
        {"", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"../EVIL", false},
        {"A/B", false},
        {"..\\X", false},
        {"C:X", false},
        {"/ETC", false},
        {"A B", false},
        {"A\tB", false},
        {"A|B", false},
        {"A<B", false},
        {"A>B", false},
        {"A\"B", false},
        {"%PATH%", false},
        {"A\nB", false},
        {"A\rB", false},
        {"\x1b]0;T", false},
        {"A\x7f", false},
        {"A\x1f", false},
        {"A\x80\xff", true},
        {"GOBX$$$.BAT", true},
        {"~!#&'()-@^_", true},
        {std::string("A\0B", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dark::is_plain_name(c.name), c.plain) << dark::escape_name(c.name);
        // The entry form is compared only when it can hold the same name. "A\0B" would be read
        // back from an entry as "A", which is plain although the full string is not, and 13
        // characters leave no room for the terminator.
        if (c.name.size() < 13 && c.name.find('\0') == std::string::npos) {
            EXPECT_EQ(dark::is_plain_name(entry_of(c.name)), c.plain) << c.name;
        }
    }
}

TEST(PlainName, EntryNameMustEndInsideItsThirteenBytes) {
    dark::GOB_INDEX_ENTRY full = entry_of("ABCDEFGHIJKLM");  // no terminator
    // Without a terminator the name is still read no further than the 13 bytes of the field. The
    // check then refuses it, so 12 characters are the most a plain entry name can have.
    EXPECT_EQ(dark::entry_name(full), "ABCDEFGHIJKLM");
    EXPECT_FALSE(dark::is_plain_name(full));
    dark::GOB_INDEX_ENTRY twelve = entry_of("ABCDEFGH.IJK");
    EXPECT_TRUE(dark::is_plain_name(twelve));
    // Bytes after the terminator do not count.
    dark::GOB_INDEX_ENTRY tail = entry_of(std::string("OK.BM\0/../XY", 12));
    // The name ends at the first zero, so the slashes and dots behind it are neither returned nor
    // judged.
    EXPECT_EQ(dark::entry_name(tail), "OK.BM");
    EXPECT_TRUE(dark::is_plain_name(tail));
}

TEST(DosName, EightDotThree) {
    // One to eight characters, then optionally a dot with one to three more. That is why "NAME."
    // and ".PROFILE" fail, each having one side empty. Lower case and bytes above 0x7f are
    // accepted.
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {
        {"JEDI.LVL", true},     {"jedi.lvl", true},      {"README", true},   {"A.B", true},
        {"12345678.123", true}, {"123456789", false},    {"A.1234", false},  {"A.B.C", false},
        {".PROFILE", false},    {"NAME.", false},        {"A B.TXT", false}, {"A*.BM", false},
        {"A?.BM", false},       {"$$$.BAT", true},       {"A~1.TXT", true},  {"", false},
        {"A+B.TXT", false},     {"\x82T\x82.TXT", true},
    };
    for (const Case& c : cases) EXPECT_EQ(dark::is_dos_83_name(c.name), c.fits) << c.name;
}

TEST(NameText, UpperCaseAndEscapes) {
    EXPECT_EQ(dark::upper_name("jedi.Lvl"), "JEDI.LVL");
    // The byte 0x82 comes back unchanged; only the ASCII letter beside it is raised.
    EXPECT_EQ(dark::upper_name("\x82x"), "\x82X");
    EXPECT_EQ(dark::escape_name("OK.BM"), "OK.BM");
    // A backslash is doubled so that it cannot be mistaken for the start of a \x escape in the
    // printed name.
    EXPECT_EQ(dark::escape_name("..\\X"), "..\\\\X");
    // The explicit length of 5 keeps the zero byte and the 0xff after it in the string.
    EXPECT_EQ(dark::escape_name(std::string("A\nB\0\xff", 5)), "A\\x0AB\\x00\\xFF");
}

}  // namespace
