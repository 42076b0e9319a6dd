/*
 * Exercises how files are replaced: data go to a hidden temporary file next to the target, and
 * closing the stream or handle puts that file in the target's place. A discard, a failed write or
 * a process that ends early must leave the old file and no temporary. Most replacement tests run
 * over a table of three writers, by stream, by handle and through an output directory, which share
 * one set of return codes. The later tests cover what is not replaced: exclusive creation,
 * appending, changes in place, reading, and the null device.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/command_builtins.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/system.hpp"
#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

// The two ways to replace a file: a stream and a handle.
using Writer = std::function<int(const std::string& name, const std::string& data)>;

// Returns 0 when the file was replaced, -1 when the close reported a failure and -2 when nothing
// could be opened. The result of fwrite is ignored on purpose of the contract under test: an
// earlier failed write has to show in the result of fclose.
int by_stream(const std::string& name, const std::string& data) {
    std::FILE* f = dos::fopen(name, "wb");
    if (!f) return -2;
    std::fwrite(data.data(), 1, data.size(), f);
    return std::fclose(f) == 0 ? 0 : -1;
}

// Same codes as by_stream, provided that dos::close gives 0 or -1. A short or failed write is not
// looked at here, so the close has to report it.
int by_handle(const std::string& name, const std::string& data) {
    int h = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
    if (h < 0) return -2;
    dos::write(h, data.data(), data.size());
    return dos::close(h);
}

// One file of many in a directory, the way an extraction writes them.
int by_directory(const std::string& name, const std::string& data) {
    // The path is split because create takes a bare name within the directory. The directory
    // object is made anew for each file and lives until after the close.
    fs::path path(name);
    dos::OutputDirectory dir(path.parent_path().string());
    int h = dir.create(path.filename().string());
    if (h < 0) return -2;
    dos::write(h, data.data(), data.size());
    return dos::close(h);
}

// The first member only labels the trace. A further way of writing added here is run through every
// test that loops over the table.
const std::pair<const char*, Writer> kWriters[] = {
    {"stream", by_stream}, {"handle", by_handle}, {"directory", by_directory}};

// Entries of dir whose names are the writer's temporary names.
int temporaries(const fs::path& dir) {
    // Looks for the mark anywhere in the name, so forms with a suffix such as .out.brelk-tmp.5
    // count as well. The leading dot is required, which leaves out a user's out.brelk-tmp.
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".brelk-tmp") != std::string::npos &&
            e.path().filename().string()[0] == '.')
            ++n;
    return n;
}

// Runs three writers against eight starting states, each pair in a directory of its own. Whatever
// stood at the name or at the temporary name, the result must be a regular file with the new data,
// and files that links point to must stay untouched.
TEST(Writer, ReplacesTheNameAndNeverWritesThroughALink) {
    struct Case {
        const char* what;
        // Runs once "victim" exists and before the write. "gone" is never created by a plant, so
        // it can only appear if a writer follows a dangling link.
        std::function<void(const fs::path& dir)> plant;
    } cases[] = {
        {"no file", [](const fs::path&) {}},
        {"an old file", [](const fs::path& d) { test::write_file(d / "out", "old contents"); }},
        {"a link to another file",
         [](const fs::path& d) { fs::create_symlink(d / "victim", d / "out"); }},
        {"a dangling link", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "out"); }},
        {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "out").c_str(), 0600), 0); }},
        {"a stale temporary file",
         [](const fs::path& d) { test::write_file(d / ".out.brelk-tmp", "stale"); }},
        {"a link at the temporary name",
         [](const fs::path& d) { fs::create_symlink(d / "victim", d / ".out.brelk-tmp"); }},
        {"a dangling link at the temporary name",
         [](const fs::path& d) { fs::create_symlink(d / "gone", d / ".out.brelk-tmp"); }},
    };
    for (const auto& [how, write] : kWriters)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(how) + ", " + c.what);
            test::TempDir tmp;
            test::write_file(tmp / "victim", "victim");
            c.plant(tmp.path());
            EXPECT_EQ(write((tmp / "out").string(), "new"), 0);
            // Both checks are needed: is_regular_file follows links, so a link to a regular file
            // would pass it alone.
            EXPECT_FALSE(fs::is_symlink(tmp / "out"));
            EXPECT_TRUE(fs::is_regular_file(tmp / "out"));
            EXPECT_EQ(test::read_file(tmp / "out"), "new");
            EXPECT_EQ(test::read_file(tmp / "victim"), "victim");
            EXPECT_FALSE(fs::exists(tmp / "gone"));
            // Zero also where a stale file or a link was planted at the temporary name, so a
            // leftover must not survive the next write of the same file.
            EXPECT_EQ(temporaries(tmp.path()), 0);
        }
}

// The replacement is a new file, so the old mode has to be carried over to it. 0750 has execute
// bits, which a file created with the common mode 0666 would lack whatever the umask.
TEST(Writer, KeepsThePermissionsOfTheFileItReplaces) {
    for (const auto& [how, write] : kWriters) {
        SCOPED_TRACE(how);
        test::TempDir tmp;
        test::write_file(tmp / "tool", "old");
        fs::permissions(tmp / "tool", fs::perms(0750));
        EXPECT_EQ(write((tmp / "tool").string(), "new"), 0);
        EXPECT_EQ(fs::status(tmp / "tool").permissions() & fs::perms::all, fs::perms(0750));
    }
}

// Names of a directory but the writer's temporary ones, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    // Sorting makes the result independent of the order in which the directory gives out its
    // entries. The order is by byte, so capitals come before small letters: TWO.BM stands before
    // f0.bm.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (!e.path().filename().string().ends_with(".brelk-tmp"))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A name that is there exactly is taken first; otherwise an entry that differs only in case is
// replaced and keeps its spelling. So "F0.BM" writes to f0.bm, while "two.bm" leaves TWO.BM alone.
TEST(OutputDirectory, NamesMatchWithoutRegardToCaseTheExactOneFirst) {
    test::TempDir tmp;
    test::write_file(tmp / "f0.bm", "old f0");
    test::write_file(tmp / "TWO.BM", "old TWO");
    test::write_file(tmp / "two.bm", "old two");
    fs::create_directory(tmp / "SUB.BM");
    {
        dos::OutputDirectory dir(tmp.path().string());
        // Uses the one directory object for all files, unlike by_directory, so that names created
        // through it earlier are part of what later names are matched against.
        auto put = [&](const char* name, const std::string& data) {
            int h = dir.create(name);
            if (h < 0) return -2;
            dos::write(h, data.data(), data.size());
            return dos::close(h);
        };
        EXPECT_EQ(put("F0.BM", "new f0"), 0);  // the file there in another case
        EXPECT_EQ(put("two.bm", "new two"), 0);
        EXPECT_EQ(put("NEW.BM", "first"), 0);
        EXPECT_EQ(put("new.bm", "second"), 0);  // the name it made a moment ago
        // Cleared so that a value left by an earlier call cannot pass for the expected EISDIR.
        errno = 0;
        // Matching without regard to case finds the directory SUB.BM, which a file cannot replace.
        EXPECT_EQ(dir.create("sub.bm"), -1);
        EXPECT_EQ(errno, EISDIR);
        // A name with a separator or a parent reference would lead out of the directory, so create
        // accepts neither.
        EXPECT_EQ(dir.create("a/b"), -1);
        EXPECT_EQ(dir.create(".."), -1);
    }
    // Five entries, the four from the start and NEW.BM: neither F0.BM nor new.bm was added beside
    // its match.
    EXPECT_EQ(names_in(tmp.path()),
              (std::vector<std::string>{"NEW.BM", "SUB.BM", "TWO.BM", "f0.bm", "two.bm"}));
    EXPECT_EQ(test::read_file(tmp / "f0.bm"), "new f0");
    EXPECT_EQ(test::read_file(tmp / "two.bm"), "new two");
    EXPECT_EQ(test::read_file(tmp / "TWO.BM"), "old TWO");
    EXPECT_EQ(test::read_file(tmp / "NEW.BM"), "second");
}

TEST(OutputDirectory, NothingShowsUntilTheCloseAndADiscardLeavesTheOldFile) {
    test::TempDir tmp;
    test::write_file(tmp / "OLD.BM", "old");
    // Declared outside the block because the handles are written and closed after the directory
    // object is gone.
    int fresh = -1, replacing = -1, dropped = -1;
    {
        dos::OutputDirectory dir(tmp.path().string());
        fresh = dir.create("NEW.BM");
        replacing = dir.create("OLD.BM");
        dropped = dir.create("GONE.BM");
        ASSERT_GE(fresh, 0);
        ASSERT_GE(replacing, 0);
        ASSERT_GE(dropped, 0);
    }
    // The handles outlive the directory's object.
    for (int h : {fresh, replacing, dropped}) EXPECT_EQ(dos::write(h, "new", 3), 3);
    // names_in leaves out the temporary files, so this shows that no target has appeared yet
    // although all three handles hold data.
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"OLD.BM"}));
    EXPECT_EQ(test::read_file(tmp / "OLD.BM"), "old");
    // GONE.BM had no old file, so after the discard no such name exists at all.
    EXPECT_EQ(dos::discard(dropped), 0);
    EXPECT_EQ(dos::close(fresh), 0);
    EXPECT_EQ(dos::close(replacing), 0);
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"NEW.BM", "OLD.BM"}));
    EXPECT_EQ(test::read_file(tmp / "NEW.BM"), "new");
    EXPECT_EQ(test::read_file(tmp / "OLD.BM"), "new");
}

// Looks at both files while the stream is still open, then reads back through the stream itself.
TEST(Writer, DataGoToTheTemporaryFileUntilTheClose) {
    test::TempDir tmp;
    test::write_file(tmp / "out", "old");
    std::FILE* f = dos::fopen((tmp / "out").string(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fputs("new data", f);
    // Without the flush the eight bytes could still sit in the stream's buffer, and the temporary
    // file would look empty.
    std::fflush(f);
    EXPECT_EQ(test::read_file(tmp / "out"), "old");
    EXPECT_EQ(test::read_file(tmp / ".out.brelk-tmp"), "new data");
    // A "+" stream reads back what it wrote.
    std::fseek(f, 4, SEEK_SET);
    // One byte more than is read, so the zero left at the end terminates the string. Reading four
    // bytes from offset 4 of "new data" gives "data" and leaves the position at 4 + 4 = 8.
    char back[5] = {};
    EXPECT_EQ(std::fread(back, 1, 4, f), 4u);
    EXPECT_STREQ(back, "data");
    EXPECT_EQ(std::ftell(f), 8);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(test::read_file(tmp / "out"), "new data");
}

// Two writes of one name may be open at once without mixing their data, and the one closed last
// decides the contents. The second is closed first here, so the first then replaces its result.
TEST(Writer, EachWriteHasATemporaryOfItsOwnAndListingsHideThemAll) {
    test::TempDir tmp;
    const std::string out = (tmp / "out").string();
    std::FILE* first = dos::fopen(out, "wb");
    std::FILE* second = dos::fopen(out, "wb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(temporaries(tmp.path()), 2);
    std::fputs("the second's", second);
    std::fputs("the first's, longer", first);
    EXPECT_EQ(std::fclose(second), 0);
    EXPECT_EQ(test::read_file(tmp / "out"), "the second's");
    EXPECT_EQ(std::fclose(first), 0);
    EXPECT_EQ(test::read_file(tmp / "out"), "the first's, longer");
    EXPECT_EQ(temporaries(tmp.path()), 0);

    // Leftovers of every form a writer names, and user files that only look alike.
    for (const char* name : {".out.brelk-tmp", ".out.brelk-tmp.5", ".out.brelk-tmp.p99-1"})
        test::write_file(tmp / name, "left");
    for (const char* name : {"out.brelk-tmp", ".brelk-tmp", ".out.brelk-tmpx"})
        test::write_file(tmp / name, "mine");
    const fs::path listing = tmp / "listing";
    // Opened directly, not through dos::open, so the listing has its final name while dir runs and
    // therefore appears in its own output.
    const int fd = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::cmd::run_batch_lines("dir /B " + tmp.path().string() + "/*\n", {.out = fd}), 0);
    ::close(fd);
    // The three leftovers are hidden. The user's files stay visible because each misses a part of
    // the form: .brelk-tmp has no file name before the mark, .out.brelk-tmpx goes on after it
    // without a dot, and out.brelk-tmp lacks the leading dot.
    EXPECT_EQ(test::lines(test::read_file(listing)),
              (std::vector<std::string>{".brelk-tmp", ".out.brelk-tmpx", "listing", "out",
                                        "out.brelk-tmp"}));
}

TEST(Writer, DiscardedOrUnclosedOutputLeavesTheOldFile) {
    struct Case {
        const char* what;
        // Gets the path of "out". An ASSERT inside leaves only this function, and the checks in
        // the loop below still run.
        std::function<void(const std::string& name)> write;
    } cases[] = {
        {"stream discarded",
         [](const std::string& name) {
             std::FILE* f = dos::fopen(name, "wt");
             ASSERT_NE(f, nullptr);
             std::fputs("half", f);
             EXPECT_EQ(dos::discard(f), 0);
         }},
        {"handle discarded",
         [](const std::string& name) {
             int h = dos::open(name, dos::RDWR | dos::CREAT | dos::TRUNC);
             ASSERT_GE(h, 0);
             dos::write(h, "half", 4);
             EXPECT_EQ(dos::discard(h), 0);
         }},
        {"process ends without closing",
         [](const std::string& name) {
             // The child works on two files, "out" by stream and "out2" by handle, and closes
             // neither.
             pid_t pid = ::fork();
             ASSERT_GE(pid, 0);
             if (pid == 0) {
                 std::FILE* f = dos::fopen(name, "wt");
                 int h = dos::open(name + "2", dos::WRONLY | dos::CREAT | dos::TRUNC);
                 if (f) std::fputs("half", f);
                 if (h >= 0) dos::write(h, "half", 4);
                 // std::exit flushes open streams and runs exit handlers, unlike _exit, so "half"
                 // may well reach the temporary file here. Even then it must not take the place of
                 // the old one, and the temporary file must be gone.
                 std::exit(0);
             }
             int status = 0;
             ::waitpid(pid, &status, 0);
             EXPECT_TRUE(WIFEXITED(status));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir tmp;
        test::write_file(tmp / "out", "old");
        // Only the case with the child process writes to this file; in the others it merely stays
        // as it is.
        test::write_file(tmp / "out2", "old");
        c.write((tmp / "out").string());
        EXPECT_EQ(test::read_file(tmp / "out"), "old");
        EXPECT_EQ(test::read_file(tmp / "out2"), "old");
        EXPECT_EQ(temporaries(tmp.path()), 0);
    }
}

// As on a full disk: writes past the limit fail with EFBIG.
class FileSizeLimit {
  public:
    // The signal has to be ignored before the limit is set, as SIGXFSZ ends the process by
    // default. Only the soft limit is lowered, so the destructor can raise it again without
    // privileges. Both settings hold for the whole process, so an object should live only as long
    // as the write under test.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // Undone in reverse order, so the default signal action is not back in force while the low
    // limit still applies.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// The data are 256 KiB against a limit of 64 KiB, so the open succeeds and a later write fails.
// That is why -1 is expected and not -2.
TEST(Writer, AFailedWriteLeavesTheOldFileAndSaysSo) {
    const std::string big(256 * 1024, 'x');
    for (const auto& [how, write] : kWriters) {
        SCOPED_TRACE(how);
        test::TempDir tmp;
        test::write_file(tmp / "out", "old");
        int result = 0;
        {
            // Confined to the write, so the checks below and the test's own output run without the
            // limit.
            FileSizeLimit full(64 * 1024);
            result = write((tmp / "out").string(), big);
        }
        EXPECT_EQ(result, -1);
        // Compared inside EXPECT_TRUE, so a mismatch does not print the contents, which could be
        // many kilobytes.
        EXPECT_TRUE(test::read_file(tmp / "out") == "old");
        EXPECT_EQ(temporaries(tmp.path()), 0);
    }
}

// A dangling link counts as an existing name, though its target is missing. Creating through it
// would make "gone", which is checked at the end.
TEST(Writer, ExclusiveCreationRefusesAnExistingName) {
    test::TempDir tmp;
    test::write_file(tmp / "out", "old");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    for (const char* name : {"out", "dangling"}) {
        SCOPED_TRACE(name);
        std::string path = (tmp / name).string();
        EXPECT_EQ(dos::fopen(path, "wx"), nullptr);
        // Tried with and without TRUNC, since replacing a file and opening it in place must both
        // honour EXCL.
        EXPECT_EQ(dos::open(path, dos::WRONLY | dos::CREAT | dos::EXCL | dos::TRUNC), -1);
        EXPECT_EQ(dos::open(path, dos::WRONLY | dos::CREAT | dos::EXCL), -1);
    }
    EXPECT_EQ(test::read_file(tmp / "out"), "old");
    EXPECT_FALSE(fs::exists(tmp / "gone"));
    EXPECT_EQ(temporaries(tmp.path()), 0);
}

// Appending and updating work on the file itself, not on a temporary copy, so a link cannot simply
// be replaced as in the writer tests. Such an open has to be refused instead.
TEST(Writer, AppendsAndChangesInPlaceOnlyToARegularFileNotThroughALink) {
    test::TempDir tmp;
    test::write_file(tmp / "victim", "victim");
    test::write_file(tmp / "log", "one\n");
    fs::create_symlink(tmp / "victim", tmp / "link");
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);

    std::FILE* f = dos::fopen((tmp / "log").string(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs("two\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(test::read_file(tmp / "log"), "one\ntwo\n");
    // Appending to a missing name creates it as a regular file.
    f = dos::fopen((tmp / "new").string(), "ab");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::is_regular_file(tmp / "new"));

    // Following "link" would change victim, following "dangling" with CREAT would create gone, and
    // a FIFO is no regular file. The modes cover appending and updating, with and without CREAT.
    for (const char* name : {"link", "dangling", "fifo"}) {
        SCOPED_TRACE(name);
        std::string path = (tmp / name).string();
        EXPECT_EQ(dos::fopen(path, "a"), nullptr);
        EXPECT_EQ(dos::fopen(path, "r+b"), nullptr);
        EXPECT_EQ(dos::open(path, dos::WRONLY | dos::APPEND), -1);
        EXPECT_EQ(dos::open(path, dos::RDWR), -1);
        EXPECT_EQ(dos::open(path, dos::RDWR | dos::CREAT), -1);
    }
    EXPECT_EQ(test::read_file(tmp / "victim"), "victim");
    EXPECT_FALSE(fs::exists(tmp / "gone"));
}

// Links are followed for reading, and what counts is the kind of file they lead to. An ordinary
// read-only open of a FIFO waits for a writer, so the test would hang if these opens blocked.
TEST(Inputs, OnlyRegularFilesOpenAndNothingBlocks) {
    test::TempDir tmp;
    test::write_file(tmp / "file", "data");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    fs::create_symlink(tmp / "file", tmp / "to-file");
    fs::create_symlink(tmp / "fifo", tmp / "to-fifo");
    fs::create_symlink("/dev/zero", tmp / "to-zero");
    fs::create_directory(tmp / "dir");
    struct Case {
        std::string name;
        bool opens;
    } cases[] = {
        {(tmp / "file").string(), true},
        {(tmp / "to-file").string(), true},
        {(tmp / "fifo").string(), false},
        {(tmp / "to-fifo").string(), false},
        {"/dev/zero", false},
        {(tmp / "to-zero").string(), false},
        {(tmp / "dir").string(), false},
        {(tmp / "missing").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* f = dos::fopen(c.name, "rb");
        EXPECT_EQ(f != nullptr, c.opens);
        if (f) {
            char buf[8] = {};
            // The buffer is larger than the file, so 4 is the full length of "data".
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
            std::fclose(f);
        }
        int h = dos::open(c.name, dos::RDONLY | dos::BINARY);
        EXPECT_EQ(h >= 0, c.opens);
        if (h >= 0) {
            char buf[8];
            EXPECT_EQ(dos::read(h, buf, sizeof buf), 4);  // blocking reads again
            dos::close(h);
        }
    }
}

// The name NUL means the null device even with a directory in front of it: reading gives end of
// file at once, and writes succeed but are dropped.
TEST(Inputs, NulStaysTheNullDevice) {
    test::TempDir tmp;
    std::string nul = (tmp / "NUL").string();
    std::FILE* f = dos::fopen(nul, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
    for (const char* mode : {"wt", "a"}) {
        f = dos::fopen(nul, mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs("gone", f);
        EXPECT_EQ(std::fclose(f), 0);
    }
    int h = dos::open(nul, dos::WRONLY | dos::CREAT | dos::TRUNC);
    ASSERT_GE(h, 0);
    EXPECT_EQ(dos::write(h, "gone", 4), 4);
    EXPECT_EQ(dos::close(h), 0);
    // Neither a file called NUL nor a temporary file for it may have been left in the directory.
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace
