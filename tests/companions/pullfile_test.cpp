// pullfile's lookup of names among entries that differ in case alone, and
// its refusal to write over the archive it reads, under any name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"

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

}  // namespace
