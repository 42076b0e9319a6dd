// Workspaces for the user's own installation of the game: the game directory
// is checked before anything is made, and the desktop entry starts BRELK in
// the workspace whatever its name holds.
#include <gtest/gtest.h>

#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

test::RunResult make_workspace(const fs::path& ws, const fs::path& game, const fs::path& home) {
    return test::run(
        {test::program("mkdemo").string(), "--workspace", ws.string(), "--game", game.string()},
        {.env = {{"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}}});
}

TEST(Workspace, GameDirectoryNeedsAnArchiveOrDriveCd) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // in the game directory; none: it is missing
        bool accepted;
    };
    const Case cases[] = {
        {"missing directory", {}, false},
        {"empty directory", {"."}, false},
        {"other files only", {"DARK.EXE", "readme.txt", "gob"}, false},
        {"a directory named like an archive", {"old.gob/"}, false},
        {"drive.cd only (archives on the CD)", {"drive.cd"}, true},
        {"an archive in capitals", {"DARK.GOB"}, true},
        {"any GOB archive", {"sounds.gob"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir tmp;
        const fs::path game = tmp / "game";
        for (const std::string f : c.files) {
            if (f == ".") {
                fs::create_directories(game);
            } else if (f.ends_with("/")) {
                fs::create_directories(game / f);
            } else {
                test::write_file(game / f, "x");
            }
        }
        const auto r = make_workspace(tmp / "ws", game, tmp / "home");
        if (c.accepted) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_TRUE(fs::exists(tmp / "ws" / "BRELK.INI"));
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_NE(r.err.find(game.string()), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(tmp / "ws"));
            EXPECT_FALSE(fs::exists(tmp / "home"));
        }
    }
}

TEST(Workspace, DesktopEntryQuotesTheWorkspacePath) {
    // Exec quotes the program as one argument ("`$\ escaped, % doubled),
    // then every backslash of a value is doubled; Path is a plain string.
    struct Case {
        std::string name;
        std::string exec, path;  // after the workspace's parent directory
    };
    const Case cases[] = {
        {"plain", "/plain/brelk\"", "/plain"},
        {"two words", "/two words/brelk\"", "/two words"},
        {"a$b`c\"d", "/a\\\\$b\\\\`c\\\\\"d/brelk\"", "/a$b`c\"d"},
        {"back\\slash 100%", "/back\\\\\\\\slash 100%%/brelk\"", "/back\\\\slash 100%"},
    };
    test::TempDir tmp;
    test::write_file(tmp / "game" / "drive.cd", "D:\\\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = tmp / ("home-" + std::to_string(&c - cases));
        const auto r = make_workspace(tmp / c.name, tmp / "game", home);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const fs::path apps = home / ".local" / "share" / "applications";
        std::vector<fs::path> entries;
        for (const auto& e : fs::directory_iterator(apps)) entries.push_back(e.path());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].filename().string().starts_with("brelk-"));
        const std::string entry = test::read_file(entries[0]);
        EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n")) << entry;
        EXPECT_NE(entry.find("\nExec=env BRELK_STARTUP_WINDOW=1 \"" + tmp.path().string() + c.exec +
                             "\n"),
                  std::string::npos)
            << entry;
        EXPECT_NE(entry.find("\nPath=" + tmp.path().string() + c.path + "\n"), std::string::npos)
            << entry;
        EXPECT_NE(entry.find("\nIcon=brelk\n"), std::string::npos);
        EXPECT_NE(r.out.find(entries[0].string()), std::string::npos) << r.out;
    }

    // A name with a line end would add a line of its own to the entry.
    const auto r = make_workspace(tmp / "two\nlines", tmp / "game", tmp / "home-x");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(tmp / "two\nlines"));
    EXPECT_FALSE(fs::exists(tmp / "home-x"));
}

}  // namespace
