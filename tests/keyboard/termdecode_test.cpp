/*
 * Checks how the bytes a terminal sends become PC keys, a character in ch or an extended code in
 * ext. Every test goes through one small wrapper around decode_terminal. The complete flag matters
 * throughout: without it, an unfinished sequence consumes nothing and waits for more bytes; with
 * it, the bytes at hand must be settled now. Known sequences, unfinished ones, noise and random
 * bytes are covered in turn.
 */
#include "platform/keyboard/termdecode.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using keyboard::decode_terminal;
using keyboard::Decoded;

// The length comes from the string, and the cast is needed because char may be signed while the
// decoder reads unsigned bytes.
Decoded decode(const std::string& s, bool complete) {
    return decode_terminal(reinterpret_cast<const unsigned char*>(s.data()), s.size(), complete);
}

// In xterm's sequences the number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4. So
// "\x1b[1;5A" is Ctrl+Up, 141, and "\x1b[1;3D" is Alt+Left, 155. Bytes are held as a C string, so
// a NUL key cannot stand in this table. Alt+1 is written as two literals because "\x1b1" would be
// read as one longer hex escape.
struct Case {
    const char* bytes;
    int ch, ext;
};

// What xterm, its application modes and the Linux console send.
const Case kCases[] = {
    {"\x1b[A", 0, 72},
    {"\x1b[B", 0, 80},
    {"\x1b[C", 0, 77},
    {"\x1b[D", 0, 75},
    {"\x1bOA", 0, 72},
    {"\x1bOD", 0, 75},
    {"\x1b[H", 0, 71},
    {"\x1b[F", 0, 79},
    {"\x1bOH", 0, 71},
    {"\x1bOF", 0, 79},
    {"\x1b[1~", 0, 71},
    {"\x1b[4~", 0, 79},
    {"\x1b[7~", 0, 71},
    {"\x1b[8~", 0, 79},
    {"\x1b[5~", 0, 73},
    {"\x1b[6~", 0, 81},
    {"\x1b[2~", 0, 82},
    {"\x1b[3~", 0, 83},
    {"\x1bOP", 0, 59},
    {"\x1bOQ", 0, 60},
    {"\x1bOR", 0, 61},
    {"\x1bOS", 0, 62},
    {"\x1b[11~", 0, 59},
    {"\x1b[[A", 0, 59},
    {"\x1b[[E", 0, 63},
    {"\x1b[15~", 0, 63},
    {"\x1b[17~", 0, 64},
    {"\x1b[18~", 0, 65},
    {"\x1b[19~", 0, 66},
    {"\x1b[20~", 0, 67},
    {"\x1b[21~", 0, 68},
    {"\x1b[23~", 0, 133},
    {"\x1b[24~", 0, 134},
    {"\x1b[Z", 0, 15},
    {"\x1b[1;5A", 0, 141},
    {"\x1b[1;3D", 0, 155},
    {"\x1b[1;2A", 0, 72},
    {"\x1b[1;2P", 0, 84},
    {"\x1b[1;5P", 0, 94},
    {"\x1b[15;3~", 0, 108},
    {"\x1b[24;2~", 0, 136},
    {"\x1b[3;5~", 0, 147},
    {"\x1b[5;3~", 0, 153},
    {"\x1bO2P", 0, 84},
    {"\x1b\x1b[A", 0, 152},
    {"\x1bOM", 13, 0},
    {"\x1bOj", '*', 0},
    {"\x1bOo", '/', 0},
    {"\x1bx", 0, 45},
    {"\x1bX", 0, 45},
    {"\x1bm", 0, 50},
    {"\x1b;", 0, 39},
    {"\x1b"
     "1",
     0, 120},
    {"\x1b\r", 0, 28},
    {"\x1b\x7f", 0, 14},
    {"\x1b\t", 0, 165},
    {"\r", 13, 0},
    {"\n", 13, 0},
    {"\x7f", 8, 0},
    {"\x08", 8, 0},
    {"\t", 9, 0},
    {"a", 'a', 0},
    {"\x01", 1, 0},
    {"\xc3\xa9", 130, 0},
    {"\xe2\x95\x94", 0xC9, 0},
};

TEST(TermDecode, KnownSequencesGiveTheirPcKeys) {
    for (const Case& c : kCases) {
        std::string bytes = c.bytes;
        // Decoded as incomplete input on purpose: a finished sequence must be recognised without
        // waiting for what follows.
        Decoded d = decode(bytes, false);
        EXPECT_EQ(d.consumed, bytes.size()) << testing::PrintToString(bytes);
        EXPECT_TRUE(d.valid) << testing::PrintToString(bytes);
        EXPECT_EQ(d.key.ch, c.ch) << testing::PrintToString(bytes);
        EXPECT_EQ(d.key.ext, c.ext) << testing::PrintToString(bytes);
    }
}

TEST(TermDecode, OnlyTheFirstKeyIsTaken) {
    Decoded d = decode("\x1b[Aq", false);
    EXPECT_EQ(d.consumed, 3u);
    EXPECT_EQ(d.key.ext, 72);
    d = decode("ab", false);
    EXPECT_EQ(d.consumed, 1u);
    EXPECT_EQ(d.key.ch, 'a');
}

TEST(TermDecode, PrefixesWaitUntilTheInputIsComplete) {
    for (const char* prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[15", "\x1bO", "\xc3",
                               "\xe2\x95", "\x1b\x1b", "\x1b[["}) {
        // The same prefix must wait at first and then give way once no more bytes will come;
        // otherwise a lone Esc could never be told from the start of an arrow key.
        EXPECT_EQ(decode(prefix, false).consumed, 0u) << testing::PrintToString(prefix);
        EXPECT_GT(decode(prefix, true).consumed, 0u) << testing::PrintToString(prefix);
    }
    Decoded esc = decode("\x1b", true);
    EXPECT_TRUE(esc.valid);
    EXPECT_EQ(esc.key.ch, 27);
    Decoded alt_esc = decode("\x1b\x1b", true);  // not followed by a sequence
    EXPECT_EQ(alt_esc.consumed, 2u);
    // Esc after the Alt prefix is Alt+Esc, extended code 1. With "[A" behind it, the same pair
    // gives Alt+Up, 152, in the table above.
    EXPECT_EQ(alt_esc.key.ext, 1);
}

TEST(TermDecode, UnknownSequencesAreSkippedWhole) {
    // These are complete though unknown, so they are used up at once even while more input may
    // come. In "\xc3(" the second byte cannot continue the UTF-8 character that the first one
    // begins.
    for (const char* noise : {"\x1b[99~", "\x1b[?1;2c", "\x1b[200~", "\x1bOz", "\xff", "\xc3("}) {
        Decoded d = decode(noise, false);
        EXPECT_FALSE(d.valid) << testing::PrintToString(noise);
        EXPECT_GT(d.consumed, 0u) << testing::PrintToString(noise);
    }
}

// Any bytes at all: a complete decode always makes progress within them.
TEST(TermDecode, ArbitraryBytesAlwaysMakeProgress) {
    // The fixed seed makes every run test the same strings, so a failure can be repeated.
    std::mt19937 rng(1234);
    // About three bytes in four come from this alphabet, which makes near-valid sequences far more
    // frequent than plain random bytes would.
    std::string alphabet = "\x1b[O;0123456789~ABCDHFPQRSZjkmoM\r\n\x7f\xc3\xa9\xe2\x95x";
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i)
            bytes += (rng() % 4 == 0) ? static_cast<char>(rng() % 256)
                                      : alphabet[rng() % alphabet.size()];
        Decoded d = decode(bytes, true);
        ASSERT_GE(d.consumed, 1u) << testing::PrintToString(bytes);
        ASSERT_LE(d.consumed, bytes.size()) << testing::PrintToString(bytes);
        // Here 0 is allowed, since the bytes may be the start of a longer sequence.
        Decoded partial = decode(bytes, false);
        ASSERT_LE(partial.consumed, bytes.size()) << testing::PrintToString(bytes);
    }
}

}  // namespace
