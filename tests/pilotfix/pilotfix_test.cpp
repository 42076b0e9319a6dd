/*
 * Runs the built pilotfix program on files in temporary directories and checks its exit code, its
 * output and the bytes it leaves. The expected contents come from one table of offsets and values,
 * laid over what the file held before, so both missing and stray writes show up. Each run goes
 * through one helper that puts the program's path before the arguments. The failing runs tell
 * their causes apart by code: 10 for usage, 20 for a missing file, 30 for one that cannot be
 * opened and 40 for a failed write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Offset to value of every byte the patch writes, from the pilot file's layout.
std::map<size_t, std::uint8_t> patched_bytes() {
    // There are 14 records in two tables: 32 bytes each from 60, which end at 508, where the
    // second table starts with 40 bytes each. The last byte written is 508 + 40 * 13 + 31 = 1059.
    // Offsets not in the map must keep their contents.
    std::map<size_t, std::uint8_t> m;
    m[37] = 14;
    m[41] = 14;
    for (size_t r = 0; r < 14; ++r) {
        m[46 + r] = 0;
        size_t first = 60 + 32 * r;
        // Bytes 9 to 11 and 15 to 30 of the record are left out on purpose, as the patch does not
        // touch them.
        for (size_t k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14}) m[first + k] = 255;
        m[first + 31] = 9;
        size_t second = 508 + 40 * r;
        // Each value is stored as four bytes, lowest first: 500 is 0x1F4 and becomes F4 01 00 00.
        // The eight values fill 32 of the record's 40 bytes, and the other 8 are not written.
        const std::uint32_t values[] = {500, 500, 400, 50, 50, 30, 20, 200};
        for (size_t i = 0; i < 8; ++i)
            for (size_t b = 0; b < 4; ++b)
                m[second + 4 * i + b] = static_cast<std::uint8_t>(values[i] >> (8 * b));
    }
    return m;
}

test::RunResult pilotfix(const std::vector<std::string>& args, const fs::path& cwd = {},
                         long long file_size_limit = -1) {
    // The program's path comes first, so the command is complete even when a test passes no
    // arguments.
    std::vector<std::string> argv = {test::program("pilotfix").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, {.cwd = cwd, .file_size_limit = file_size_limit});
}

TEST(Pilotfix, ZeroFileComesOutAsListed) {
    test::TempDir tmp;
    test::write_bytes(tmp / "darkpilo.cfg", Bytes(1068, 0));
    std::string name = (tmp / "darkpilo.cfg").string();

    auto r = pilotfix({name});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "PILOTFIX finished!\n");
    Bytes expected(1068, 0);
    for (auto [offset, value] : patched_bytes()) expected[offset] = value;
    Bytes after = test::read_bytes(tmp / "darkpilo.cfg");
    EXPECT_EQ(after, expected);

    // A few bytes as they appear in the file.
    ASSERT_EQ(after.size(), 1068u);
    // Record 0 of the first table, with the untouched gaps still zero.
    EXPECT_EQ(Bytes(after.begin() + 60, after.begin() + 92),
              Bytes({255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0,
                     0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0,   0,   0,   9}));
    EXPECT_EQ(Bytes(after.begin() + 508, after.begin() + 520),
              Bytes({0xF4, 1, 0, 0, 0xF4, 1, 0, 0, 0x90, 1, 0, 0}));
    // 1056 is 508 + 40 * 13 + 28, the last value of the last record. The 8 bytes after it lie
    // beyond the patch.
    EXPECT_EQ(Bytes(after.begin() + 1056, after.end()),
              Bytes({200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Patching again changes nothing.
    r = pilotfix({name});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(test::read_bytes(tmp / "darkpilo.cfg"), expected);
}

TEST(Pilotfix, BytesOutsideTheListedOffsetsStayAsTheyWere) {
    test::TempDir tmp;
    // Random contents also reveal the zeros written at 46 to 59, which a zero-filled file would
    // hide. The fixed seed gives the same bytes on every run.
    std::mt19937 rng(1234);
    // Longer than the 1068 bytes of the other tests, so it also shows that a longer file is
    // neither cut nor changed past the patch.
    Bytes before(1500);
    for (auto& b : before) b = static_cast<std::uint8_t>(rng());
    test::write_bytes(tmp / "darkpilo.cfg", before);

    auto r = pilotfix({(tmp / "darkpilo.cfg").string()});
    EXPECT_EQ(r.exit_code, 0);
    Bytes after = test::read_bytes(tmp / "darkpilo.cfg");
    ASSERT_EQ(after.size(), before.size());
    auto patched = patched_bytes();
    for (size_t i = 0; i < after.size(); ++i) {
        auto it = patched.find(i);
        EXPECT_EQ(after[i], it == patched.end() ? before[i] : it->second) << "offset " << i;
    }
}

TEST(Pilotfix, ShortFileIsLengthenedByTheWrites) {
    test::TempDir tmp;
    test::write_bytes(tmp / "darkpilo.cfg", Bytes(10, 0x55));
    auto r = pilotfix({(tmp / "darkpilo.cfg").string()});
    EXPECT_EQ(r.exit_code, 0);
    Bytes after = test::read_bytes(tmp / "darkpilo.cfg");
    ASSERT_EQ(after.size(), 1060u);  // the last write ends there
    // The gap between the 10 old bytes and the first write at 37, and the holes between later
    // writes, read as zero.
    Bytes expected(1060, 0);
    std::fill(expected.begin(), expected.begin() + 10, 0x55);
    for (auto [offset, value] : patched_bytes())
        if (offset < expected.size()) expected[offset] = value;
    EXPECT_EQ(after, expected);
}

TEST(Pilotfix, NamesResolveAsDosNames) {
    test::TempDir tmp;
    // Maps drive C to the current directory, which is why the run below needs tmp as its working
    // directory.
    test::write_file(tmp / "BRELK.INI", "[DOS-DRIVES]\nC=.\n");
    fs::create_directories(tmp / "dark");
    Bytes expected(1068, 0);
    for (auto [offset, value] : patched_bytes()) expected[offset] = value;
    for (const char* arg : {"DARK\\DARKPILO.CFG", "C:\\Dark\\DarkPilo.cfg"}) {
        SCOPED_TRACE(arg);
        // Zeroed again for each name, so the second cannot pass on the first one's result.
        test::write_bytes(tmp / "dark/darkpilo.cfg", Bytes(1068, 0));
        auto r = pilotfix({arg}, tmp.path());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "PILOTFIX finished!\n");
        EXPECT_EQ(test::read_bytes(tmp / "dark/darkpilo.cfg"), expected);
    }
    // The existing lower-case file was patched, and no second file was made under the name as
    // typed.
    EXPECT_FALSE(fs::exists(tmp / "dark/DARKPILO.CFG"));
}

TEST(Pilotfix, UsageForAnyOtherArgumentCount) {
    test::TempDir tmp;
    test::write_bytes(tmp / "darkpilo.cfg", Bytes(1068, 0));
    std::string name = (tmp / "darkpilo.cfg").string();
    // No argument and two arguments. The two name a real file, so the last check can show that it
    // was not patched.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {name, name}}) {
        SCOPED_TRACE(args.size());
        auto r = pilotfix(args);
        EXPECT_EQ(r.exit_code, 10);
        const std::string banner = "\n\nPILOTFIX v 1.0 ";
        const std::string usage = "\n\nUsage is PILOTFIX darkpilo.cfg\n";
        // Must stop the test here if the output is too short, since the unsigned length computed
        // for the credit would wrap round.
        ASSERT_GT(r.out.size(), banner.size() + usage.size());
        EXPECT_EQ(r.out.substr(0, banner.size()), banner);
        EXPECT_EQ(r.out.substr(r.out.size() - usage.size()), usage);
        std::string credit =
            r.out.substr(banner.size(), r.out.size() - banner.size() - usage.size());
        EXPECT_FALSE(credit.empty());
        EXPECT_EQ(credit.find('\n'), std::string::npos);
    }
    EXPECT_EQ(test::read_bytes(tmp / "darkpilo.cfg"), Bytes(1068, 0));
}

TEST(Pilotfix, FailuresAreReportedWithTheirCodes) {
    test::TempDir tmp;
    fs::create_directory(tmp / "darkpilo.cfg");  // exists, and cannot be opened for writing
    // Opening a pipe for writing normally waits for a reader, and there is none here, so this run
    // must end by itself with 30.
    ASSERT_EQ(::mkfifo((tmp / "pipe.cfg").c_str(), 0600), 0);
    test::write_file(tmp / "victim.cfg", "victim");
    fs::create_symlink(tmp / "victim.cfg", tmp / "link.cfg");
    // Short, so the patch must grow it, past a file size limit (a full disk).
    test::write_file(tmp / "short.cfg", "short");
    struct Case {
        std::string name;
        long long file_size_limit;
        int code;
        std::string out;
    } cases[] = {
        {(tmp / "none.cfg").string(), -1, 20, (tmp / "none.cfg").string() + " doesn't exist! \n"},
        {(tmp / "darkpilo.cfg").string(), -1, 30,
         "PILOTFIX can't open " + (tmp / "darkpilo.cfg").string() + "\n"},
        // Only a regular file is patched, and never through a link.
        {"/dev/full", -1, 30, "PILOTFIX can't open /dev/full\n"},
        {(tmp / "pipe.cfg").string(), -1, 30,
         "PILOTFIX can't open " + (tmp / "pipe.cfg").string() + "\n"},
        {(tmp / "link.cfg").string(), -1, 30,
         "PILOTFIX can't open " + (tmp / "link.cfg").string() + "\n"},
        {(tmp / "short.cfg").string(), 100, 40,
         "PILOTFIX can't write " + (tmp / "short.cfg").string() + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = pilotfix({c.name}, {}, c.file_size_limit);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
    // A failed run leaves things as they were: it creates no missing file and does not write to
    // the target of the link.
    EXPECT_TRUE(fs::is_directory(tmp / "darkpilo.cfg"));
    EXPECT_FALSE(fs::exists(tmp / "none.cfg"));
    EXPECT_EQ(test::read_file(tmp / "victim.cfg"), "victim");
}

}  // namespace
