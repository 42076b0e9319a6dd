// arcbuild's report: every missing file named, in list order, wherever it
// stands in the list, and then no archive at all, the earlier one kept; a
// whole list reported entry by entry and then the total.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"

namespace {

using gobtest::tool;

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
        test::fs::create_directory(dir / "gobdata" / "dark.goX" / "SUB");
        test::write_file(dir / "gobdata" / "dark.goB", "the earlier archive");
        auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
        EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
        std::vector<std::string> expected = {"Building gobdata\\dark.goB from gobdata\\dark.goX"};
        for (const std::string& m : c.missing) {
            char line[64];
            std::snprintf(line, sizeof line, "%-12s missing", m.c_str());
            expected.push_back(line);
        }
        expected.push_back("No archive written.");
        EXPECT_EQ(gobtest::lines(r.out), expected);
        EXPECT_EQ(gobtest::lines(r.err).size(), c.missing.size()) << r.err;
        EXPECT_EQ(test::read_file(dir / "gobdata" / "dark.goB"), "the earlier archive");
        std::vector<std::string> left;
        for (const auto& e : test::fs::directory_iterator(dir / "gobdata"))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"dark.goB", "dark.goM", "dark.goX"}));
    }
}

TEST(Arcbuild, WholeListReportedEntryByEntryThenTheTotal) {
    test::TempDir dir;
    std::string list;
    std::vector<std::string> expected = {"Building gobdata\\dark.goB from gobdata\\dark.goX"};
    long total = 0;
    // Sizes around the writer's gathering of data: empty, small, and larger
    // than its 1 MiB.
    const std::size_t sizes[] = {0, 1, 5000, (1u << 20) - 3, 1u << 20, (1u << 20) + 7, 3};
    std::vector<std::string> data;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string name = "F" + std::to_string(i) + ".DAT";
        std::string bytes(sizes[i], '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>('a' + (k * 7 + i) % 26);
        test::write_file(dir / "gobdata" / "dark.goX" / name, bytes);
        data.push_back(bytes);
        list += name + "\r\n";
        char line[64];
        std::snprintf(line, sizeof line, "%-12s %10ld bytes", name.c_str(),
                      static_cast<long>(sizes[i]));
        expected.push_back(line);
        total += static_cast<long>(sizes[i]);
    }
    expected.push_back(std::to_string(std::size(sizes)) + " entries, " + std::to_string(total) +
                       " bytes of data, written to gobdata\\dark.goB");
    test::write_file(dir / "gobdata" / "dark.goM", list);
    auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(gobtest::lines(r.out), expected);
    // Made through a DOS path, the new archive has its name in upper case.
    auto entries = test::read_gob(test::read_bytes(dir / "gobdata" / "DARK.GOB"));
    ASSERT_EQ(entries.size(), data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        EXPECT_EQ(entries[i].name, "F" + std::to_string(i) + ".DAT");
        EXPECT_EQ(std::string(entries[i].data.begin(), entries[i].data.end()), data[i]) << i;
    }
}

}  // namespace
