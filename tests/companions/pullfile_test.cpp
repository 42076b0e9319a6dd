// pullfile's lookup of names among entries that differ in case alone, its
// refusal to write over the archive it reads, under any name, and its
// messages and outputs when many names are written at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"
#include "tests/support/traced.hpp"

namespace {

using gobtest::tool;
using test::Bytes;

// Entries "one", "ONE.TXT", "one.txt", "Two.Bm", "TWO.BM", in that order,
// each holding its own index as data.
Bytes cased_archive() {
    const std::vector<std::string> names = {"one", "ONE.TXT", "one.txt", "Two.Bm", "TWO.BM"};
    const std::size_t data_at = 8 + 4 + 21 * names.size();
    std::vector<test::GobSlot> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back({static_cast<std::int64_t>(data_at + i), 1, names[i]});
    Bytes b = test::gob_layout(8, static_cast<std::int64_t>(names.size()), entries);
    for (std::size_t i = 0; i < names.size(); ++i)
        test::place(b, data_at + i, std::string(1, static_cast<char>('0' + i)));
    return b;
}

TEST(Pullfile, ExactNameFirstThenTheFirstEntryEqualWithoutRegardToCase) {
    struct Case {
        const char* wanted;
        const char* file;  // the entry's name, which the output gets
        const char* data;  // the entry's index
    } cases[] = {
        {"one.txt", "one.txt", "2"},  // exact, although ONE.TXT comes first
        {"ONE.TXT", "ONE.TXT", "1"},
        {"One.Txt", "ONE.TXT", "1"},  // no exact one: the first equal
                                      // without case
        {"two.bm", "Two.Bm", "3"},
        {"TWO.BM", "TWO.BM", "4"},
        {"ONE", "one", "0"},
    };
    test::TempDir dir;
    test::write_bytes(dir / "cased.gob", cased_archive());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        test::TempDir out;
        auto r = tool("pullfile", {(dir / "cased.gob").string(), c.wanted}, out.path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(test::read_file(out / c.file), c.data);
    }
    test::TempDir out;
    auto r = tool("pullfile", {(dir / "cased.gob").string(), "three", "one.txt"}, out.path());
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("\"three\" not found"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_file(out / "one.txt"), "2");  // the other names still go
}

TEST(Pullfile, AFailedOutputGivesFourWhateverNameComesAfterIt) {
    // A directory named as the entry: the output cannot take its place.
    test::TempDir dir;
    test::write_bytes(dir / "cased.gob", cased_archive());
    const std::vector<std::string> orders[] = {{"one.txt", "three", "ONE"},
                                               {"three", "one.txt", "ONE"}};
    for (const auto& names : orders) {
        SCOPED_TRACE(names[0]);
        test::TempDir out;
        test::fs::create_directory(out / "one.txt");
        std::vector<std::string> args = {(dir / "cased.gob").string()};
        args.insert(args.end(), names.begin(), names.end());
        auto r = tool("pullfile", args, out.path());
        EXPECT_EQ(r.exit_code, 4) << r.err;
        EXPECT_NE(r.err.find("one.txt"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\"three\" not found"), std::string::npos) << r.err;
        EXPECT_TRUE(test::fs::is_directory(out / "one.txt"));
        EXPECT_EQ(test::read_file(out / "one"), "0");  // the other names still go
    }
}

TEST(Pullfile, OutputsAlreadyThereAreReplacedWholeUnderTheirOwnNames) {
    test::TempDir dir;
    test::write_bytes(dir / "cased.gob", cased_archive());
    test::TempDir out;
    test::write_file(out / "ONE.TXT", "a longer earlier content");
    test::write_file(out / "two.bm", "another one");  // the same name in another case
    auto r = tool("pullfile", {(dir / "cased.gob").string(), "ONE.TXT", "Two.Bm"}, out.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::read_file(out / "ONE.TXT"), "1");
    EXPECT_EQ(test::read_file(out / "two.bm"), "3");
    std::vector<std::string> names;
    for (const auto& e : test::fs::directory_iterator(out.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ONE.TXT", "two.bm"}));
}

TEST(Pullfile, RefusesToWriteOverItsOwnArchive) {
    // An archive whose entries are named as the archive, in either case.
    const std::size_t data_at = 8 + 4 + 2 * 21;
    Bytes b = test::gob_layout(8, 2, {{data_at, 4, "SELF.GOB"}, {data_at, 4, "LINK.GOB"}});
    test::place(b, data_at, "data");
    struct Case {
        const char* what;
        const char* archive;  // as named on the command line, from the directory
        bool hard_link;       // LINK.GOB is another name of the archive
        const char* entry;
    } cases[] = {
        {"the archive itself", "self.gob", false, "SELF.GOB"},
        {"through a DOS path", ".\\SELF.GOB", false, "SELF.GOB"},
        {"a second name of it", "self.gob", true, "LINK.GOB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_bytes(dir / "self.gob", b);
        if (c.hard_link) test::fs::create_hard_link(dir / "self.gob", dir / "LINK.GOB");
        auto r = tool("pullfile", {c.archive, c.entry}, dir.path());
        EXPECT_EQ(r.exit_code, 3) << r.err;
        EXPECT_NE(r.err.find("it would replace the archive itself"), std::string::npos) << r.err;
        EXPECT_EQ(test::read_bytes(dir / "self.gob"), b);
    }
}

// An archive of many entries "E0000.BIN" ..., each holding its name
// repeated (entry i: 50 + 37 * i bytes), then "Dup.Bin" of 4 MiB and
// "DUP.BIN" of 5 bytes, and an entry whose name is no plain file name.
struct ManyEntries {
    test::GobEntries entries;
    explicit ManyEntries(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "E%04d.BIN", i);
            std::string data;
            while (data.size() < static_cast<std::size_t>(50 + 37 * i)) data += name;
            data.resize(static_cast<std::size_t>(50 + 37 * i));
            entries.push_back({name, Bytes(data.begin(), data.end())});
        }
        entries.push_back({"Dup.Bin", Bytes(std::size_t{4} << 20, 'L')});
        entries.push_back({"DUP.BIN", Bytes{'s', 'm', 'a', 'l', 'l'}});
        entries.push_back({"SUB/X.BIN", Bytes{'x'}});
    }
    std::string written(const test::GobEntry& e) const {
        char line[64];
        std::snprintf(line, sizeof line, "%-12s %10zu bytes", e.name.c_str(), e.data.size());
        return line;
    }
};

TEST(Pullfile, ManyNamesGiveTheirMessagesInTheirOrderAndTheLastOfOneOutputStays) {
    const ManyEntries gob(600);
    test::TempDir dir;
    test::write_gob(dir / "many.gob", gob.entries);
    for (bool large_first : {true, false}) {
        SCOPED_TRACE(large_first ? "Dup.Bin first" : "DUP.BIN first");
        const std::size_t first = large_first ? 600 : 601, second = large_first ? 601 : 600;
        test::TempDir out;
        test::fs::create_directory(out / "E0123.BIN");  // this output cannot be written
        std::vector<std::string> args = {(dir / "many.gob").string()};
        std::vector<std::string> want_out, want_err;
        for (int i = 0; i < 600; ++i) {
            const test::GobEntry& e = gob.entries[static_cast<std::size_t>(i)];
            args.push_back(e.name);
            if (i == 123)
                want_err.push_back("pullfile: cannot create E0123.BIN");
            else
                want_out.push_back(gob.written(e));
            if (i % 97 == 5) {
                args.push_back("NONE" + std::to_string(i));
                want_err.push_back("pullfile: \"NONE" + std::to_string(i) + "\" not found in " +
                                   args[0]);
            }
            if (i == 300) {
                args.push_back("SUB/X.BIN");
                want_err.push_back("pullfile: entry \"SUB/X.BIN\" refused: not a plain file name");
            }
            // One output asked for twice, one right after the other: the
            // large one would be done last if both went at once.
            if (i == 200) {
                for (std::size_t d : {first, second}) {
                    args.push_back(gob.entries[d].name);
                    want_out.push_back(gob.written(gob.entries[d]));
                }
            }
        }
        auto r = tool("pullfile", args, out.path());
        EXPECT_EQ(r.exit_code, 4);
        EXPECT_EQ(test::lines(r.out), want_out);
        EXPECT_EQ(test::lines(r.err), want_err);
        for (int i = 0; i < 600; ++i) {
            if (i == 123) continue;
            const test::GobEntry& e = gob.entries[static_cast<std::size_t>(i)];
            ASSERT_EQ(test::read_bytes(out / e.name), e.data) << e.name;
        }
        EXPECT_TRUE(test::fs::is_directory(out / "E0123.BIN"));
        // The later name's content, under the name the first one gave the file.
        EXPECT_EQ(test::read_bytes(out / gob.entries[first].name), gob.entries[second].data);
        std::size_t files = 0;
        for (const auto& e : test::fs::directory_iterator(out.path())) (void)e, ++files;
        EXPECT_EQ(files, 601u);
    }
}

// An archive on another file system than the outputs: the kernel cannot
// copy between them, and the writing threads read and write pieces at once.
TEST(Pullfile, AnArchiveOnAnotherFileSystemGivesEachOfManyFilesItsOwnBytes) {
    const test::fs::path shm = "/dev/shm";
    test::TempDir out;
    struct stat a {
    }, b{};
    if (::stat(shm.c_str(), &a) != 0 || ::stat(out.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev || ::access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no writable file system other than the outputs' at " << shm;
    const ManyEntries gob(600);
    char name[] = "/dev/shm/brelk-pullfile-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const test::fs::path archive = test::fs::path(name) / "many.gob";
    test::write_gob(archive, gob.entries);
    std::vector<std::string> args = {archive.string()};
    for (int i = 0; i < 601; ++i) args.push_back(gob.entries[static_cast<std::size_t>(i)].name);
    auto r = tool("pullfile", args, out.path());
    test::fs::remove_all(name);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (int i = 0; i < 601; ++i) {
        const test::GobEntry& e = gob.entries[static_cast<std::size_t>(i)];
        ASSERT_EQ(test::read_bytes(out / e.name), e.data) << e.name;
    }
}

TEST(Pullfile, AKillWhileManyNamesAreWrittenLeavesOnlyWholeFiles) {
    const ManyEntries gob(400);
    test::TempDir dir;
    test::write_gob(dir / "many.gob", gob.entries);
    std::vector<std::string> argv = {test::program("pullfile").string(),
                                     (dir / "many.gob").string()};
    for (int i = 0; i < 400; ++i) argv.push_back(gob.entries[static_cast<std::size_t>(i)].name);
    long total = 0;
    {
        test::TempDir out;
        total = test::run_traced(argv, {.cwd = out.path()}).syscalls;
    }
    ASSERT_GT(total, 20);
    // Moments of the process's first thread, spread over its run.
    for (long k = 8; k <= total; k += std::max(1L, total / 25)) {
        SCOPED_TRACE("killed at system call " + std::to_string(k) + " of " + std::to_string(total));
        test::TempDir out;
        test::write_file(out / "E0007.BIN", "old");
        test::run_traced(argv, {.cwd = out.path()}, k);
        for (const auto& f : test::fs::directory_iterator(out.path())) {
            const std::string name = f.path().filename().string();
            if (name.ends_with(".brelk-tmp")) continue;  // the next run removes it
            const Bytes got = test::read_bytes(f.path());
            if (name == "E0007.BIN" && got == Bytes{'o', 'l', 'd'}) continue;
            ASSERT_EQ(name.size(), 9u) << name;
            const int i = std::stoi(name.substr(1, 4));
            ASSERT_EQ(got, gob.entries[static_cast<std::size_t>(i)].data) << name << " is torn";
        }
        auto r = test::run(argv, {.cwd = out.path()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::size_t files = 0;
        for (const auto& f : test::fs::directory_iterator(out.path())) {
            EXPECT_FALSE(f.path().filename().string().ends_with(".brelk-tmp")) << f.path();
            ++files;
        }
        EXPECT_EQ(files, 400u);
        EXPECT_EQ(test::read_bytes(out / "E0007.BIN"), gob.entries[7].data);
    }
}

}  // namespace
