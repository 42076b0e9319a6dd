// The archive tools as a user runs them: packing, listing, extracting and
// rebuilding, and an archive laid out by hand read back correctly.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"

namespace {

using gobtest::tool;
using test::Bytes;

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The cast keeps
// the low eight bits of each 32-bit number from the generator.
Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

// toupper is defined only for EOF and the values of unsigned char, so a char that may be negative
// is cast before the call.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

using test::find_ci;

// Each tool works on what an earlier one left: arclist lists bundler's archive, and the listed
// names go to pullfile and, as a file, to arcbuild. The last archive must equal the first in
// names, order and data.
TEST(RoundTrip, BundlerArclistPullfileArcbuild) {
    test::TempDir dir;
    // The names are out of order and mixed in case, so that sorting and upper-casing both show in
    // the result. 65537 is one byte more than 64 KiB.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"random.dat", random_bytes(1 << 20, 1)}, {"empty1.dat", {}},
        {"block.bin", random_bytes(32768, 2)},    {"EMPTY2", {}},
        {"odd.bin", random_bytes(65537, 3)},
    };
    for (const auto& [name, data] : files) test::write_bytes(dir / "BRQTEST" / name, data);
    test::fs::create_directory(dir / "BRQTEST" / "SUBDIR");  // not a regular file: not packed

    auto packed = tool("bundler", {"BRQTEST", "testlevl.gob"}, dir.path());
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_NE(packed.out.find("5 entries"), std::string::npos) << packed.out;

    // An independent reading of the archive: names in upper case, name order.
    const std::vector<std::string> order = {"BLOCK.BIN", "EMPTY1.DAT", "EMPTY2", "ODD.BIN",
                                            "RANDOM.DAT"};
    Bytes archive = test::read_bytes(dir / "testlevl.gob");
    auto entries = test::read_gob(archive);
    ASSERT_EQ(entries.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(entries[i].name, order[i]);
    for (const auto& [name, data] : files)
        for (const auto& e : entries)
            if (e.name == upper(name)) {
                EXPECT_EQ(e.data, data) << name;
            }

    auto names = tool("arclist", {"testlevl.gob", "/r"}, dir.path());
    ASSERT_EQ(names.exit_code, 0) << names.err;
    EXPECT_EQ(gobtest::lines(names.out), order);

    auto described = tool("arclist", {"testlevl.gob"}, dir.path());
    EXPECT_EQ(described.exit_code, 0) << described.out;
    EXPECT_NE(described.out.find("Entries    5\n"), std::string::npos) << described.out;
    // The header holds the directory's offset at byte 4. The expected text is taken from there, so
    // the test fixes no place for the directory.
    EXPECT_NE(described.out.find("Directory  at offset " + std::to_string(test::get32(archive, 4)) +
                                 "\n"),
              std::string::npos);
    EXPECT_NE(described.out.find("No problems found."), std::string::npos);

    // pullfile writes into the directory it runs in. From two levels down it must find the archive
    // through a relative path with backslashes.
    test::fs::create_directories(dir / "gobdata" / "testlevl.goX");
    std::vector<std::string> pull = {"..\\..\\testlevl.gob"};
    pull.insert(pull.end(), order.begin(), order.end());
    auto pulled = tool("pullfile", pull, dir / "gobdata" / "testlevl.goX");
    ASSERT_EQ(pulled.exit_code, 0) << pulled.err;
    for (const auto& [name, data] : files) {
        auto out = find_ci(dir / "gobdata" / "testlevl.goX", name);
        ASSERT_FALSE(out.empty()) << name;
        EXPECT_EQ(test::read_bytes(out), data) << name;
    }

    // arclist's bare listing serves unchanged as arcbuild's list. It shares its stem with the
    // directory of extracted files, and the new archive appears beside both.
    test::write_file(dir / "gobdata" / "testlevl.goM", names.out);
    auto built = tool("arcbuild", {"gobdata\\testlevl.goM"}, dir.path());
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    for (const std::string& name : order) EXPECT_NE(built.out.find(name), std::string::npos);
    EXPECT_NE(built.out.find("5 entries"), std::string::npos) << built.out;
    auto rebuilt = find_ci(dir / "gobdata", "testlevl.gob");
    ASSERT_FALSE(rebuilt.empty());
    auto again = test::read_gob(test::read_bytes(rebuilt));
    ASSERT_EQ(again.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(again[i].name, entries[i].name);
        EXPECT_EQ(again[i].data, entries[i].data) << entries[i].name;
    }
}

TEST(HandLaidArchive, DataOutOfOrderAndTheFirstOfTwoEqualNamesWins) {
    test::TempDir dir;
    // Directory right after the header, data behind it in reverse order.
    const std::size_t data_at = 8 + 4 + 4 * 21;
    // 8 + 4 + 4 * 21 makes data_at 96. "second!" lies at 96 to 102, "alpha!" at 103 to 108,
    // "first" at 109 to 113 and "zed" at 116 to 118; bytes 114 and 115 belong to no entry. A
    // reader that expects the data in directory order, or without gaps, fails here.
    Bytes b = test::gob_layout(8, 4,
                               {{data_at + 20, 3, "ZED.TXT"},
                                {data_at + 13, 5, "DUP.TXT"},
                                {data_at + 7, 6, "ALPHA.BM"},
                                {data_at, 7, "DUP.TXT"}});
    test::place(b, data_at, "second!");
    test::place(b, data_at + 7, "alpha!");
    test::place(b, data_at + 13, "first");
    test::place(b, data_at + 20, "zed");
    test::write_bytes(dir / "hand.gob", b);

    auto names = tool("arclist", {"hand.gob", "/R"}, dir.path());
    EXPECT_EQ(names.exit_code, 0) << names.err;
    EXPECT_EQ(gobtest::lines(names.out),
              (std::vector<std::string>{"ZED.TXT", "DUP.TXT", "ALPHA.BM", "DUP.TXT"}));

    test::fs::create_directory(dir / "out");
    auto pulled = tool("pullfile", {"../hand.gob", "DUP.TXT", "ZED.TXT", "alpha.bm"}, dir / "out");
    EXPECT_EQ(pulled.exit_code, 0) << pulled.err;
    EXPECT_EQ(test::read_file(dir / "out" / "DUP.TXT"), "first");
    EXPECT_EQ(test::read_file(dir / "out" / "ZED.TXT"), "zed");
    EXPECT_EQ(test::read_file(dir / "out" / "ALPHA.BM"), "alpha!");  // the entry's own name

    auto described = tool("arclist", {"hand.gob"}, dir.path());
    // The archive that was listed and extracted with exit code 0 gives 3 here, because the
    // description also reports problems such as the twin. Entries count from 0, so the twins are 1
    // and 3.
    EXPECT_EQ(described.exit_code, 3);
    EXPECT_NE(described.out.find("entry 3 \"DUP.TXT\": the same name as entry 1, which wins"),
              std::string::npos)
        << described.out;
}

// Under a stack of 512 KiB the host allows a program 128 KiB of arguments
// (a quarter of the stack): the batch lines fit that, not a fixed length.
TEST(Batch, LinesWithinTheArgumentRoomCarryEveryNameOnceAndExtractEverything) {
    test::TempDir dir;
    const int n = 6000;
    std::vector<test::GobSlot> entries;
    std::vector<std::string> data;
    const std::size_t data_at = 8 + 4 + (n + 2) * 21;
    std::size_t at = data_at;
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ENTR%04d.BIN", i);
        data.push_back("data of " + std::to_string(i));
        entries.push_back(
            {static_cast<std::int64_t>(at), static_cast<std::int64_t>(data.back().size()), name});
        at += data.back().size();
    }
    // Both twins point to the first four bytes of the data area, which read "data". If the first
    // twin won, ENTR0000.BIN would hold "data" instead of "data of 0". The second twin differs
    // from its entry in case alone and must be left out of the batch lines too.
    entries.push_back({static_cast<std::int64_t>(data_at), 4, "ENTR0000.BIN"});  // later twins
    entries.push_back({static_cast<std::int64_t>(data_at), 4, "entr0001.bin"});
    Bytes b = test::gob_layout(8, n + 2, entries);
    for (int i = 0; i < n; ++i) test::place(b, static_cast<std::size_t>(entries[i].ix), data[i]);
    test::write_bytes(dir / "many.gob", b);

    // prlimit sets the limit and then runs the given command under it, so arclist measures and
    // pullfile starts with the same 524288 / 4 = 131072 bytes.
    const std::vector<std::string> small_stack = {"/usr/bin/prlimit", "--stack=524288"};
    auto limited = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), small_stack.begin(), small_stack.end());
        return argv;
    };
    auto batch = test::run(limited({test::program("arclist").string(), "many.gob", "/s"}),
                           {.cwd = dir.path()});
    ASSERT_EQ(batch.exit_code, 0) << batch.err;
    std::vector<std::string> listed;
    auto lines = gobtest::lines(batch.out);
    EXPECT_GE(lines.size(), 2u);
    test::fs::create_directory(dir / "x");
    for (const std::string& line : lines) {
        auto w = gobtest::words(line);
        ASSERT_GE(w.size(), 3u);
        EXPECT_EQ(w[0], "pullfile");
        // arclist was given a relative name but must print the full path, because the lines are
        // run from directory x.
        EXPECT_EQ(w[1], (dir / "many.gob").string());
        listed.insert(listed.end(), w.begin() + 2, w.end());
        w[0] = test::program("pullfile").string();
        std::size_t room = 0;  // bytes, terminators and pointers, as execve counts them
        // With 8-byte pointers a name such as ENTR0000.BIN counts 12 + 1 + 8 = 21 bytes.
        for (const std::string& word : w) room += word.size() + 1 + sizeof(char*);
        EXPECT_LE(room, 128u << 10);
        auto r = test::run(limited(w), {.cwd = dir / "x"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    // This check is fatal because the loop below indexes listed up to n. With the count and the
    // order both right, no name is missing or repeated.
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(listed[i], entries[i].name);
        EXPECT_EQ(test::read_file(dir / "x" / entries[i].name), data[i]);
    }
}

}  // namespace
