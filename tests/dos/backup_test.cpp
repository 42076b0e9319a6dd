// The backup of what the writer replaces and the interpreter removes: where
// each file goes, what is never kept, the caps, and a backup that cannot be
// made. The program's BRELK directory is a temporary one made before the
// first test (it is asked once per run).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/backup.hpp"
#include "platform/dos/command_builtins.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/system.hpp"
#include "tests/support/kept.hpp"
#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

// BRELK's directory (the current one, holding BRELK.INI), the game on drive
// C outside it, and a directory on no drive.
struct Places : testing::Environment {
    // Empty until SetUp fills them: the object itself is made during static initialisation, before
    // main and the test framework's run begin.
    std::unique_ptr<test::TempDir> brelk, game, elsewhere;
    void SetUp() override {
        brelk = std::make_unique<test::TempDir>();
        game = std::make_unique<test::TempDir>();
        elsewhere = std::make_unique<test::TempDir>();
        fs::create_directories(game->path() / "DARK");
        fs::create_directories(brelk->path() / "dark");
        // The INI file makes the game directory drive C, so a file under it is kept below "C/" and
        // not below "host". It has to be there before the BRELK directory is first asked for.
        test::write_file(brelk->path() / "BRELK.INI",
                         "[DOS-DRIVES]\nC=" + game->path().string() + "\n");
        // The tests give relative names such as "dark/TEXT.MSG" and commands such as "del
        // dark\GONE.TXT", which resolve against this directory.
        fs::current_path(brelk->path());
        ::unsetenv("BRELK_DIR");
        ASSERT_EQ(dos::brelk_directory(), brelk->path().string());
    }
    // The process steps out, so that its current directory is not one of the temporary ones when
    // they go.
    void TearDown() override { fs::current_path("/"); }
};
// The framework owns the object and returns it as the base type, hence the cast. The pointer only
// gives the helpers below access to the directories.
Places* g_places = static_cast<Places*>(testing::AddGlobalTestEnvironment(new Places));

// Usable only from inside a test: before SetUp has run, brelk is a null pointer.
fs::path brelk_dir() {
    return g_places->brelk->path();
}
fs::path backup() {
    return brelk_dir() / "backup";
}

// True once the process that deletes dropped versions has emptied their
// folder. It runs at the lowest priority: on a busy machine that may take a
// while.
bool dropped_ones_gone() {
    // 6000 rounds of 10 ms give the other process about a minute.
    for (int i = 0; i < 6000; ++i) {
        std::error_code ec;
        // With an error code neither call throws when the folder vanishes between them: is_empty
        // then gives false, and the next round finds the folder missing.
        if (!fs::exists(backup() / ".dropped", ec) || fs::is_empty(backup() / ".dropped", ec))
            return true;
        ::usleep(10000);
    }
    return false;
}

// The backup folder removed, also while that process still deletes in it.
void remove_backup() {
    // The result is ignored: after a timeout the removal below is tried all the same.
    dropped_ones_gone();
    std::error_code ec;
    // Entries that the other process deletes at the same moment can make remove_all stop with an
    // error, so it is repeated while the folder exists, up to 100 times.
    for (int i = 0; i < 100 && fs::exists(backup(), ec); ++i) fs::remove_all(backup(), ec);
}

// Each test begins without a backup folder and with the limits reset, so neither kept versions nor
// a test's own caps reach the next one. The dark, gobdata and temp directories are not cleared
// here; tests that need them gone remove them themselves.
class Backup : public testing::Test {
  protected:
    void SetUp() override {
        remove_backup();
        dos::detail::set_backup_limits({});
    }
    void TearDown() override {
        dos::detail::set_backup_limits({});
        remove_backup();
    }
};

// The texts of the versions kept for one path, oldest first, as the expected lists below have
// them.
std::vector<std::string> versions(const std::string& rel) {
    return test::kept_versions(backup(), rel);
}
// A multiset, so that a path kept twice counts twice and an unwanted second version shows.
std::multiset<std::string> kept_paths() {
    return test::kept_paths(backup());
}

// Replaces a whole file through dos::fopen. A failed open gives -2, apart from the result of
// fclose, because a replacement that is refused for want of a backup is reported only at the
// close, as EOF.
int write(const fs::path& path, const std::string& data) {
    std::FILE* f = dos::fopen(path.string(), "wb");
    if (!f) return -2;
    std::fwrite(data.data(), 1, data.size(), f);
    return std::fclose(f);
}

TEST_F(Backup, EachPathHasItsPlaceAndScratchFilesHaveNone) {
    const std::string b = brelk_dir().string(), g = g_places->game->path().string(),
                      e = g_places->elsewhere->path().string();
    // Host path and expected place in the backup; an empty place means the file is never kept.
    // Position counts as well as name: "dark/temp" has a place while the top "temp" directory has
    // none, and pullfile.exe has one directly in gobdata but not inside DARK.GOX. The ".." is
    // resolved before the place is chosen.
    const std::pair<std::string, std::string> cases[] = {
        {b + "/dark/HANGAR.INF", "dark/HANGAR.INF"},
        {"dark/TEXT.MSG", "dark/TEXT.MSG"},  // relative to the current directory
        {b + "/gobdata/DARK.GOX", "gobdata/DARK.GOX"},
        {b + "/gobdata/DARK.GOX/JEDI.LVL", "gobdata/DARK.GOX/JEDI.LVL"},
        {b + "/gobdata/pullfile.exe", "gobdata/pullfile.exe"},
        {b + "/dark/temp", "dark/temp"},
        {b + "/dark/../BRELK.INI", "BRELK.INI"},
        {g + "/DARK/SECBASE.LEV", "C/DARK/SECBASE.LEV"},
        {e + "/OUT.BM", "host" + e + "/OUT.BM"},
        // The suite's own scratch files, the backup and the temporaries.
        {b + "/temp/levels.$$$", ""},
        {b + "/TEMP/gobdir.$$$", ""},
        {b + "/brqtest/SECBASE.LEV", ""},
        {b + "/brqtest", ""},
        {b + "/brelk.run", ""},
        {b + "/gobx$$$.bat", ""},
        {b + "/testlevl.gob", ""},
        {g + "/DARK/TESTLEVL.GOB", ""},
        {b + "/gobdata/DARK.GOX/gobx$$$.bat", ""},
        {b + "/gobdata/DARK.GOX/PULLFILE.EXE", ""},
        {b + "/gobdata/DARK.GOX/pullfile", ""},
        {b + "/backup/2027-01-05_14-03-22/dark/HANGAR.INF", ""},
        {b + "/dark/.HANGAR.INF.brelk-tmp", ""},
        {b + "/dark/.HANGAR.INF.brelk-tmp.7", ""},
    };
    // None of these files is made by this test: the place follows from the path.
    for (const auto& [host, rel] : cases) EXPECT_EQ(dos::detail::backup_path_of(host), rel) << host;
}

TEST_F(Backup, AReplacementKeepsTheOldBytesUnlessTheyAreTheSame) {
    const fs::path file = brelk_dir() / "dark" / "HANGAR.INF";
    const fs::path outside = g_places->game->path() / "DARK" / "HANGAR.INF";
    for (const fs::path& p : {file, outside}) {
        test::write_file(p, "edited by hand");
        ASSERT_EQ(write(p, "from the archive"), 0);
        ASSERT_EQ(write(p, "from the archive"), 0);  // the same bytes again: nothing kept
    }
    EXPECT_EQ(versions("dark/HANGAR.INF"), std::vector<std::string>{"edited by hand"});
    EXPECT_EQ(versions("C/DARK/HANGAR.INF"), std::vector<std::string>{"edited by hand"});
    // One version for each of the two paths; had the second, identical write kept something, there
    // would be four.
    EXPECT_EQ(kept_paths().size(), 2u);
    EXPECT_EQ(test::read_file(file), "from the archive");
}

TEST_F(Backup, AFileWithOtherNamesIsKeptAsACopyThatTheyCannotChange) {
    const fs::path file = brelk_dir() / "dark" / "LINKED.TXT";
    const fs::path other = g_places->elsewhere->path() / "other-name";
    test::write_file(file, "shared");
    fs::create_hard_link(file, other);
    ASSERT_EQ(write(file, "new"), 0);
    {
        // Mode "r+" writes into the existing file, and plain std::fopen goes around the dos layer.
        // Had the backup been the old file moved away, it would still share its data with this
        // name and now read "CHANGED".
        std::FILE* f = std::fopen(other.c_str(), "r+");
        ASSERT_NE(f, nullptr);
        std::fputs("CHANGED", f);
        std::fclose(f);
    }
    EXPECT_EQ(versions("dark/LINKED.TXT"), std::vector<std::string>{"shared"});
    // The elsewhere directory is shared by all tests and the fixture does not clear it.
    fs::remove(other);
}

TEST_F(Backup, AnExtractionOverFilesKeepsTheOnesWithOtherBytes) {
    const fs::path dir = brelk_dir() / "gobdata" / "X.GOX";
    fs::create_directories(dir);
    test::write_file(dir / "EDITED.BM", "edited");
    // Lower case here, while the extraction below asks for SAME.BM.
    test::write_file(dir / "same.bm", "unchanged");
    {
        // The block ends the OutputDirectory before the results are looked at.
        dos::OutputDirectory out(dir.string());
        for (const auto& [name, data] : {std::pair<const char*, std::string>{"EDITED.BM", "new"},
                                         {"SAME.BM", "unchanged"},
                                         {"FRESH.BM", "fresh"}}) {
            int h = out.create(name);
            ASSERT_GE(h, 0) << name;
            ASSERT_EQ(dos::write(h, data.data(), data.size()), static_cast<long>(data.size()));
            ASSERT_EQ(dos::close(h), 0) << name;
        }
    }
    EXPECT_EQ(test::read_file(dir / "EDITED.BM"), "new");
    // SAME.BM brought the same bytes and FRESH.BM replaced nothing, so neither left a version.
    EXPECT_EQ(kept_paths(), std::multiset<std::string>{"gobdata/X.GOX/EDITED.BM"});
    EXPECT_EQ(versions("gobdata/X.GOX/EDITED.BM"), std::vector<std::string>{"edited"});
    fs::remove_all(brelk_dir() / "gobdata");
}

TEST_F(Backup, OnlyTheLastVersionsOfAPathAreKept) {
    // Only the count can bind here: the byte cap is 1 GiB and the files have two bytes each.
    dos::detail::set_backup_limits({.versions = 3, .bytes = 1 << 30, .free_percent = 100});
    const fs::path file = brelk_dir() / "dark" / "A.TXT";
    test::write_file(file, "v0");
    // The five writes displace v0 to v4, of which the last three stay; v5 is the file itself and
    // not yet a version.
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(write(file, "v" + std::to_string(i)), 0);
    EXPECT_EQ(versions("dark/A.TXT"), (std::vector<std::string>{"v2", "v3", "v4"}));
}

TEST_F(Backup, ADirectoryDeletedAgainAndAgainKeepsItsLastVersions) {
    dos::detail::set_backup_limits({.versions = 3, .bytes = 1 << 30, .free_percent = 100});
    const fs::path gox = brelk_dir() / "gobdata" / "X.GOX";
    for (int i = 0; i < 5; ++i) {
        fs::create_directories(gox);
        test::write_file(gox / "A.BM", "tree " + std::to_string(i));
        // Each in a process of its own, as each [F] [X] is a run of BRELK.
        const pid_t child = ::fork();
        // _exit leaves out the exit handlers and buffered output that the child has inherited from
        // the test program, and hands the command's result to waitpid.
        if (child == 0) ::_exit(dos::system("deltree /Y gobdata\\X.GOX > NUL"));
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(versions("gobdata/X.GOX/A.BM"),
              (std::vector<std::string>{"tree 2", "tree 3", "tree 4"}));
    // The dropped ones go by a process of their own.
    EXPECT_TRUE(dropped_ones_gone());
    // deltree took only X.GOX; its parent would stay for the next test.
    fs::remove_all(brelk_dir() / "gobdata");
}

TEST_F(Backup, TheSizeCapDropsTheOldestFirstButNeverAPathsNewest) {
    dos::detail::set_backup_limits({.versions = 10, .bytes = 350, .free_percent = 100});
    const fs::path a = brelk_dir() / "dark" / "A.TXT", b = brelk_dir() / "dark" / "B.TXT";
    // Exactly n bytes, the last one a digit that tells the versions apart: data('a', 3, 100) is 99
    // times "a" and then "3".
    auto data = [](char c, int i, size_t n) { return std::string(n - 1, c) + char('0' + i); };
    test::write_file(a, data('a', 0, 100));
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(write(a, data('a', i, 100)), 0);
    // 400 bytes kept, the cap 350: the oldest goes.
    EXPECT_EQ(versions("dark/A.TXT"),
              (std::vector<std::string>{data('a', 1, 100), data('a', 2, 100), data('a', 3, 100)}));
    // The first replacement of B keeps 1000 bytes beside the 300 of A, so A shrinks to its newest
    // version. The second keeps b1 and drops b0. What remains is 1100 bytes, still over the cap of
    // 350, because a path's newest version is exempt.
    test::write_file(b, data('b', 0, 1000));
    ASSERT_EQ(write(b, data('b', 1, 1000)), 0);
    ASSERT_EQ(write(b, data('b', 2, 1000)), 0);
    // Far over the cap: everything but each path's newest version goes.
    EXPECT_EQ(versions("dark/A.TXT"), std::vector<std::string>{data('a', 3, 100)});
    EXPECT_EQ(versions("dark/B.TXT"), std::vector<std::string>{data('b', 1, 1000)});
}

TEST_F(Backup, DelMoveAndDeltreeKeepWhatTheyRemoveATreeByOneRename) {
    const fs::path dark = brelk_dir() / "dark";
    test::write_file(dark / "GONE.TXT", "deleted");
    test::write_file(dark / "OVER.TXT", "moved over");
    test::write_file(dark / "NEW.TXT", "moved");
    fs::create_directories(brelk_dir() / "gobdata" / "DARK.GOX");
    test::write_file(brelk_dir() / "gobdata" / "DARK.GOX" / "ADDED.BM", "added");
    fs::create_directories(brelk_dir() / "temp");
    test::write_file(brelk_dir() / "temp" / "list.$$$", "scratch");
    struct stat tree;
    // Taken before the deletion, to recognise the directory by its inode and device afterwards.
    ASSERT_EQ(::stat((brelk_dir() / "gobdata" / "DARK.GOX").c_str(), &tree), 0);

    EXPECT_EQ(dos::system("del dark\\GONE.TXT > NUL"), 0);
    // What is lost here is the old OVER.TXT, so that is what must be kept; NEW.TXT lives on under
    // the other name and must not appear among the kept paths.
    EXPECT_EQ(dos::system("move dark\\NEW.TXT dark\\OVER.TXT > NUL"), 0);
    EXPECT_EQ(dos::system("deltree /Y gobdata\\DARK.GOX > NUL"), 0);
    EXPECT_EQ(dos::system("del temp\\list.$$$ > NUL"), 0);
    EXPECT_FALSE(fs::exists(brelk_dir() / "gobdata" / "DARK.GOX"));
    EXPECT_FALSE(fs::exists(brelk_dir() / "temp" / "list.$$$"));
    EXPECT_EQ(test::read_file(dark / "OVER.TXT"), "moved");

    EXPECT_EQ(versions("dark/GONE.TXT"), std::vector<std::string>{"deleted"});
    EXPECT_EQ(versions("dark/OVER.TXT"), std::vector<std::string>{"moved over"});
    EXPECT_EQ(versions("gobdata/DARK.GOX/ADDED.BM"), std::vector<std::string>{"added"});
    EXPECT_EQ(kept_paths(), (std::multiset<std::string>{"dark/GONE.TXT", "dark/OVER.TXT",
                                                        "gobdata/DARK.GOX/ADDED.BM"}));
    // The very directory, moved, not copied.
    bool same_tree = false;
    for (const auto& folder : fs::directory_iterator(backup())) {
        struct stat st;
        const fs::path kept = folder.path() / "gobdata" / "DARK.GOX";
        // A rename within one file system preserves the inode number, while a copy would get a new
        // one. Folders that do not hold the tree fail the stat and are passed over.
        if (::stat(kept.c_str(), &st) == 0)
            same_tree = st.st_ino == tree.st_ino && st.st_dev == tree.st_dev;
    }
    EXPECT_TRUE(same_tree);
}

TEST_F(Backup, WhenNothingCanBeKeptTheOldFileStays) {
    const fs::path file = brelk_dir() / "dark" / "MINE.TXT";
    test::write_file(file, "mine");
    // A plain file in this place keeps the folder from being created, whatever rights the user
    // running the tests has.
    test::write_file(backup(), "a file where the backup folder would be");
    EXPECT_EQ(write(file, "new"), EOF);
    EXPECT_EQ(test::read_file(file), "mine");
    const fs::path err = g_places->elsewhere->path() / "err.txt";
    // The interpreter takes a descriptor for its error output; a file lets the message be read
    // back.
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err_fd, 0);
    EXPECT_NE(dos::cmd::run_batch_lines("del dark\\MINE.TXT\n", {.err = err_fd}), 0);
    ::close(err_fd);
    EXPECT_EQ(test::read_file(file), "mine");
    EXPECT_EQ(test::read_file(err), "Cannot keep a backup of MINE.TXT, not deleted\n");
    // A new file keeps nothing, so it is written all the same.
    EXPECT_EQ(write(brelk_dir() / "dark" / "FRESH.TXT", "fresh"), 0);
    fs::remove(backup());
}

}  // namespace
