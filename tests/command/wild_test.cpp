// DOS wildcards, rename masks and splitting a name before its last part.
#include <gtest/gtest.h>

#include "platform/dos/command_wild.hpp"

namespace {

using namespace dos::cmd;

// Checks three steps of DOS name handling on strings alone, so no file has to exist: matching a
// name against a pattern, building a new name from a mask and an old name, and parting a path from
// its last piece, which may itself be a pattern.
TEST(Wildcards, DosRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A name without a dot counts as having an empty extension, so "*.*" takes README. A ? may
    // stand for nothing at the end of the name part, but not before another letter. The last case
    // would take a matcher that tries every split far too long.
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*", "x.bm", true},
        {"*.bm", "WALL.BM", true},
        {"*.bm", "wall.bmp", false},
        {"*.bm", "bm", false},
        {"*.bm", "two.dots.bm", true},
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"?.bm", "a.bm", true},
        {"?.bm", "ab.bm", false},
        {"a?.txt", "a.txt", true},
        {"a?b", "ab", false},
        {"a*z.*", "ABCZ.Q", true},
        {"outpost.*", "OUTPOST.O", true},
        {"OUTPOST.*", "outpost2.o", false},
        {"*.3do", "CRATE.3DO", true},
        {"f*", "gf", false},
        {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wild_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Wildcards, RenameMasks) {
    struct Case {
        const char *mask, *name, *result;
    };
    // In "?x?.*" each ? keeps the old character and x replaces one, so abc.d becomes axc.d.
    const Case cases[] = {
        {"*.bak", "level.lev", "level.bak"}, {"*.*", "a.txt", "a.txt"}, {"?x?.*", "abc.d", "axc.d"},
        {"new.txt", "old.txt", "new.txt"},   {"*", "noext", "noext"},   {"*.", "a.txt", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(apply_mask(c.mask, c.name), c.result) << c.mask;
}

TEST(Wildcards, SplitBeforeTheLastPart) {
    struct Case {
        const char *path, *dir, *last;
    };
    // A root keeps its backslash, since "C:" alone means the current directory of that drive.
    const Case cases[] = {
        {"textures\\*.bm", "textures", "*.bm"},
        {"*.bm", "", "*.bm"},
        {"C:*.bm", "C:", "*.bm"},
        {"C:\\*.bm", "C:\\", "*.bm"},
        {"\\x", "\\", "x"},
        {"/home/me/x.bm", "/home/me", "x.bm"},
        {"a\\b\\", "a\\b", ""},
    };
    for (const Case& c : cases) {
        PathParts p = split_last(c.path);
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.last, c.last) << c.path;
    }
}

}  // namespace
