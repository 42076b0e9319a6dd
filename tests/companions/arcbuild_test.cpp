// arcbuild's report: every missing file named, in list order, wherever it
// stands in the list, and then no archive at all, the earlier one kept; a
// whole list reported entry by entry and then the total; the messages on
// the list in line order; the files found as DOS finds them by arcbuild and
// bundler alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"

namespace {

using gobtest::tool;

// File lists and their files are laid out in a temporary directory, the archive tools are run
// there, and exit codes, printed lines and archives are compared with exact expectations. The
// argument gobdata\dark.goM names the list; the files are taken from dark.goX beside it and the
// archive goes to dark.goB. In these tests arcbuild ends with 0 when the archive is written, 2
// when the list has faulty lines and 3 when listed files are missing.
TEST(Arcbuild, MissingFilesAnywhereLeaveTheEarlierArchiveAndNoTemporary) {
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> missing;  // in the order reported
    } cases[] = {
        {"first", "GONE.BM\nA.TXT\nB.TXT\n", {"GONE.BM"}},
        {"last", "A.TXT\nB.TXT\nGONE.BM\n", {"GONE.BM"}},
        {"several", "X1.BM\nA.TXT\nX2.BM\nB.TXT\nX3.BM\n", {"X1.BM", "X2.BM", "X3.BM"}},
        {"a directory", "A.TXT\nSUB\nB.TXT\n", {"SUB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_file(dir / "gobdata" / "dark.goM", c.list);
        test::write_file(dir / "gobdata" / "dark.goX" / "A.TXT", "aa");
        test::write_file(dir / "gobdata" / "dark.goX" / "B.TXT", "bbb");
        // SUB exists, but as a directory, so the last case shows that being present under the name
        // is not enough.
        test::fs::create_directory(dir / "gobdata" / "dark.goX" / "SUB");
        test::write_file(dir / "gobdata" / "dark.goB", "the earlier archive");
        auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        std::vector<std::string> expected = {"Building gobdata\\dark.goB from gobdata\\dark.goX"};
        for (const std::string& m : c.missing) {
            char line[64];
            // The name is padded to 12 characters, the longest an 8.3 name can be (8 + 1 + 3), so
            // GONE.BM is followed by five spaces of padding and then " missing".
            std::snprintf(line, sizeof line, "%-12s missing", m.c_str());
            expected.push_back(line);
        }
        expected.push_back("No archive written.");
        EXPECT_EQ(gobtest::lines(r.out), expected);
        // Standard error carries one line for each missing file, besides the report on standard
        // output.
        EXPECT_EQ(gobtest::lines(r.err).size(), c.missing.size()) << r.err;
        EXPECT_EQ(test::read_file(dir / "gobdata" / "dark.goB"), "the earlier archive");
        std::vector<std::string> left;
        for (const auto& e : test::fs::directory_iterator(dir / "gobdata"))
            left.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"dark.goB", "dark.goM", "dark.goX"}));
    }
}

TEST(Arcbuild, WholeListReportedEntryByEntryThenTheTotal) {
    test::TempDir dir;
    std::string list;
    std::vector<std::string> expected = {"Building gobdata\\dark.goB from gobdata\\dark.goX"};
    long total = 0;
    // Sizes around the writer's gathering of data: empty, small, about its
    // 256 KiB, and several times that.
    const std::size_t sizes[] = {0, 1, 5000, (1u << 18) - 3, 1u << 18, (1u << 18) + 7, 1u << 20, 3};
    std::vector<std::string> data;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string name = "F" + std::to_string(i) + ".DAT";
        std::string bytes(sizes[i], '\0');
        // The letters step by 7 through the alphabet, starting one letter later in each file:
        // F0.DAT begins a, h, o and F1.DAT b, i, p. Contents exchanged between files would show,
        // and so would exchanged 256 KiB blocks, as 262144 is no multiple of 26.
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>('a' + (k * 7 + i) % 26);
        test::write_file(dir / "gobdata" / "dark.goX" / name, bytes);
        data.push_back(bytes);
        // Lines end in CR LF here and in a bare LF in the other lists; arcbuild has to accept
        // both.
        list += name + "\r\n";
        char line[64];
        std::snprintf(line, sizeof line, "%-12s %10ld bytes", name.c_str(),
                      static_cast<long>(sizes[i]));
        expected.push_back(line);
        total += static_cast<long>(sizes[i]);
    }
    // With the eight sizes above this reads "8 entries, 1840016 bytes of data, written to
    // gobdata\dark.goB".
    expected.push_back(std::to_string(std::size(sizes)) + " entries, " + std::to_string(total) +
                       " bytes of data, written to gobdata\\dark.goB");
    test::write_file(dir / "gobdata" / "dark.goM", list);
    auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(gobtest::lines(r.out), expected);
    // Made through a DOS path, the new archive has its name in upper case.
    auto entries = test::read_gob(test::read_bytes(dir / "gobdata" / "DARK.GOB"));
    // Stops the test on a wrong count, since the loop below indexes entries by the positions in
    // data.
    ASSERT_EQ(entries.size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        EXPECT_EQ(entries[i].name, "F" + std::to_string(i) + ".DAT");
        EXPECT_EQ(std::string(entries[i].data.begin(), entries[i].data.end()), data[i]) << i;
    }
}

TEST(Arcbuild, ListMessagesComeInTheOrderOfTheLines) {
    test::TempDir dir;
    test::write_file(dir / "gobdata" / "dark.goM",
                     "A.TXT\nbad name!\na.txt\nB.TXT\n" + std::string(300, 'X') + "\nA.TXT\n");
    test::write_file(dir / "gobdata" / "dark.goX" / "A.TXT", "aa");
    auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
    // B.TXT does not exist, yet the result is 2 and no line calls it missing: a faulty list ends
    // the run before the files are looked for.
    EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
    EXPECT_EQ(gobtest::lines(r.out),
              (std::vector<std::string>{
                  "line 2: \"bad name!\" is not a DOS 8.3 file name",
                  "line 3: A.TXT listed again, left out",
                  "line 5: \"" + std::string(255, 'X') + "\" is not a DOS 8.3 file name",
                  "line 6: A.TXT listed again, left out", "No archive written."}));
    // Two lines, as many as there are invalid names; the two repeated entries add none.
    EXPECT_EQ(gobtest::lines(r.err).size(), 2u) << r.err;
}

// The files are found as DOS finds them (without regard to case, through a
// link); a pipe, the name NUL, a dangling link and a directory are no files,
// and none of them makes a tool wait.
TEST(ArchiveTools, FilesFoundAsDosFindsThemSpecialOnesLeftOut) {
    test::TempDir dir;
    const test::fs::path gox = dir / "gobdata" / "dark.goX";
    test::write_file(gox / "A.TXT", "aa");
    test::write_file(gox / "lower.txt", "low");
    test::write_file(gox / "NUL", "n");
    test::fs::create_symlink("A.TXT", gox / "LINK.TXT");
    test::fs::create_symlink("nowhere", gox / "DANG");
    test::fs::create_directory(gox / "SUB");
    // Opening a pipe for reading waits until something opens it for writing, and nothing here
    // does, so a tool that simply opened it would hang.
    ASSERT_EQ(::mkfifo((gox / "PIPE").c_str(), 0600), 0);

    test::write_file(dir / "gobdata" / "dark.goM", "LOWER.TXT\nPIPE\nNUL\nDANG\nSUB\nLINK.TXT\n");
    auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    // Each name carries one trailing space, which counts towards the 12 columns: "PIPE " is 5 long
    // and gets 7 more.
    for (const char* name : {"PIPE ", "NUL ", "DANG ", "SUB "})
        EXPECT_NE(
            r.out.find(std::string(name) + std::string(12 - std::strlen(name), ' ') + " missing"),
            std::string::npos)
            << name << r.out;
    EXPECT_EQ(r.out.find("LOWER.TXT    missing"), std::string::npos) << r.out;

    const auto entries_of = [](const test::fs::path& archive) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : test::read_gob(test::read_bytes(archive)))
            out.emplace_back(e.name, std::string(e.data.begin(), e.data.end()));
        return out;
    };
    // The entries are deliberately out of alphabetical order, to show that the archive follows the
    // list. LINK.TXT is stored under its own name with the contents of A.TXT.
    test::write_file(dir / "gobdata" / "dark.goM", "LOWER.TXT\nLINK.TXT\nA.TXT\n");
    r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(entries_of(dir / "gobdata" / "DARK.GOB"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"LOWER.TXT", "low"}, {"LINK.TXT", "aa"}, {"A.TXT", "aa"}}));

    // bundler is given the directory and no list, so here the special files are passed over
    // without failing the run. Its entries come out sorted, and lower.txt is stored in upper case.
    r = tool("bundler", {gox.string(), "all.gob"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(entries_of(dir / "all.gob"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"A.TXT", "aa"}, {"LINK.TXT", "aa"}, {"LOWER.TXT", "low"}}));
}

}  // namespace
