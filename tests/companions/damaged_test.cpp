// Damaged archives, unsafe names and bad lists: clear messages, non-zero exit
// codes, the good entries still served, and nothing written outside the
// current directory.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/companions/tool_run.hpp"
#include "tests/support/support.hpp"

namespace {

using gobtest::tool;
using test::Bytes;
using test::GobSlot;

// Looks one level deep and gives bare names, directories included. The set makes comparisons
// independent of directory order, and a stray temporary file shows up as an extra element.
std::set<std::string> listing(const test::fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : test::fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

// Two good entries, "hello" and "world", after the header; the directory
// behind them holds `count` and the given entries.
Bytes with_directory(std::int64_t count, std::vector<GobSlot> extra = {}, bool good = true) {
    // The extras go behind the good entries, so with both present the first extra is entry 2. The
    // numbers in the expected messages rest on this.
    std::vector<GobSlot> entries;
    if (good) entries = {{8, 5, "GOOD1"}, {13, 5, "GOOD2"}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    // `count` is stored as given and need not match the entries laid out. with_directory(5) says
    // five but holds two, which makes the directory run past the end of the file.
    Bytes b = test::gob_layout(18, count, entries);
    // The ten bytes fill offsets 8 to 17 exactly, between the 8-byte header and the directory at
    // 18. Longer text here would overwrite the entry count.
    test::place(b, 8, "helloworld");
    return b;
}

// Each case runs all three uses in turn on the same archive: the description, the plain name list
// (/r) and an extraction. An entry with bad data or a bad name must not cost the good entries
// beside it.
TEST(DamagedArchive, DescribedRefusedAndNothingWrittenOutside) {
    Bytes outside = with_directory(2);
    // Overwrites the directory's offset in the header. The value is still positive as a signed
    // 32-bit number but far beyond this small file, so it tests the range check and not the sign
    // check.
    test::put32(outside, 4, 0x7ffffff0);
    // The directory of three entries lacks the last byte of the third.
    Bytes one_short = with_directory(3, {{8, 5, "THIRD"}});
    // The byte lost is only zero padding of the 13-byte name field. Offset, length and the letters
    // of THIRD are all there, yet an incomplete 21-byte record must not count as readable.
    one_short.pop_back();
    struct Case {
        const char* what;
        Bytes archive;
        // Names are expected in escaped form: the entry ..\UP appears with its backslash doubled.
        // It is entry 4, because two good entries and two other extras precede it.
        std::string described;  // part of the description
        // 0 where only an entry's data are bad, since the list gives names and those are still
        // usable. 3 where the directory is damaged or a name had to be left out.
        int names_exit;         // arclist /r
        std::vector<std::string> pull;
        // The complete content of the working directory after pullfile, not just a part of it.
        std::set<std::string> extracted;
        std::vector<std::string> pull_err;  // parts of pullfile's messages; none: no message at all
        // Cases that leave this out get an empty map. OVER.DAT takes 6 bytes from offset 10, which
        // is index 2 of "helloworld", and so reads "llowor". Overlap is reported by arclist but
        // does not stop the extraction.
        std::map<std::string, std::string> contents;  // extracted bytes beyond GOOD1, GOOD2
    } cases[] = {
        {"truncated directory",
         with_directory(5),
         "runs past the end of the file: 2 of 5 entries",
         3,
         {"GOOD1", "GOOD2", "THIRD"},
         {"GOOD1", "GOOD2"},
         {"\"THIRD\" not found", "the directory is damaged; 2 entries are readable"}},
        {"directory one byte short",
         one_short,
         "runs past the end of the file: 2 of 3 entries",
         3,
         {"GOOD1", "THIRD"},
         {"GOOD1"},
         {"\"THIRD\" not found", "the directory is damaged; 2 entries are readable"}},
        {"huge count",
         with_directory(0x7fffffff),
         "2 of 2147483647 entries",
         3,
         {"GOOD2", "THIRD"},
         {"GOOD2"},
         {"directory is damaged"}},
        {"negative count",
         with_directory(-3),
         "the entry count -3 is negative",
         3,
         {"GOOD1"},
         {},
         {"\"GOOD1\" not found"}},
        {"directory outside the file",
         outside,
         "lies outside the file",
         3,
         {"GOOD1"},
         {},
         {"not found"}},
        {"entry past the end",
         with_directory(3, {{10, 1000, "LONG.DAT"}}),
         "entry 2 \"LONG.DAT\": its data (offset 10, length 1000) lie outside the file",
         0,
         {"LONG.DAT", "GOOD1"},
         {"GOOD1"},
         {"entry \"LONG.DAT\" refused: its data lie outside"}},
        {"negative length",
         with_directory(3, {{8, -1, "NEG.DAT"}}),
         "length -1) lie outside",
         0,
         {"NEG.DAT"},
         {},
         {"entry \"NEG.DAT\" refused"}},
        {"overlapping data",
         with_directory(3, {{10, 6, "OVER.DAT"}}),
         "entry 2 \"OVER.DAT\": its data overlap entry 0 \"GOOD1\"",
         0,
         {"OVER.DAT"},
         {"OVER.DAT"},
         {},
         {{"OVER.DAT", "llowor"}}},
        {"unsafe names",
         with_directory(8, {{8, 5, "../EVIL"},
                            {8, 5, ".."},
                            {8, 5, "..\\UP"},
                            {8, 5, "C:X"},
                            {8, 5, "/ABS"},
                            {8, 5, "ABCDEFGHIJKLM"}}),
         "entry 4 \"..\\\\UP\": not a plain file name",
         3,
         {"../EVIL", "..", "..\\UP", "C:X", "/ABS", "ABCDEFGHIJKLM", "GOOD2"},
         {"GOOD2"},
         {"entry \"..\\\\UP\" refused: not a plain file name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_bytes(dir / "arc.gob", c.archive);
        // The tools run one level below the archive, so a file written through a name such as
        // ../EVIL would land beside arc.gob, where the listing of the outer directory finds it.
        test::fs::create_directory(dir / "work");

        // The archive is named with a backslash here and with a forward slash for pullfile below,
        // so both path forms are exercised.
        auto described = tool("arclist", {"..\\arc.gob"}, dir / "work");
        // The description gives 3 for every case, even those where the name list succeeds, because
        // it also checks where the data lie.
        EXPECT_EQ(described.exit_code, 3);
        EXPECT_NE(described.out.find(c.described), std::string::npos) << described.out;
        EXPECT_NE(described.out.find("Problems found"), std::string::npos);
        EXPECT_FALSE(described.err.empty());

        auto names = tool("arclist", {"..\\arc.gob", "/r"}, dir / "work");
        EXPECT_EQ(names.exit_code, c.names_exit) << names.err;
        EXPECT_EQ(names.err.empty(), c.names_exit == 0);
        // In the unsafe names case this shows that refused names are dropped from the list, not
        // passed on in escaped form.
        for (const std::string& line : gobtest::lines(names.out))
            EXPECT_TRUE(line.find('/') == std::string::npos &&
                        line.find('\\') == std::string::npos && line != "..")
                << line;

        // The names to pull vary in number from case to case, so the lambda joins them to the
        // archive's path.
        auto pulled = tool(
            "pullfile",
            [&] {
                std::vector<std::string> a = {"../arc.gob"};
                a.insert(a.end(), c.pull.begin(), c.pull.end());
                return a;
            }(),
            dir / "work");
        // One refused or missing name is enough for exit code 3, though the other names are still
        // extracted. The overlap case expects 0 and silence.
        EXPECT_EQ(pulled.exit_code, c.pull_err.empty() ? 0 : 3) << pulled.err;
        if (c.pull_err.empty()) {
            EXPECT_EQ(pulled.err, "");
        }
        for (const std::string& part : c.pull_err)
            EXPECT_NE(pulled.err.find(part), std::string::npos) << part << "\n" << pulled.err;
        // Equality works both ways: a good entry that was lost fails the test, and so does any
        // file too many.
        EXPECT_EQ(listing(dir / "work"), c.extracted);
        for (const auto& [name, bytes] : c.contents)
            EXPECT_EQ(test::read_file(dir / "work" / name), bytes) << name;
        // The outer directory must hold just what the test put there.
        EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"arc.gob", "work"}));
        if (c.extracted.count("GOOD1")) {
            EXPECT_EQ(test::read_file(dir / "work" / "GOOD1"), "hello");
        }
        if (c.extracted.count("GOOD2")) {
            EXPECT_EQ(test::read_file(dir / "work" / "GOOD2"), "world");
        }
    }
}

TEST(DamagedArchive, UnsafeNamesAreEscapedAndFlaggedInTheDescription) {
    test::TempDir dir;
    // The explicit length of 5 covers B, A, D and the two control characters. Including the
    // extras, the count of 4 matches the directory, so the names are the only problem.
    test::write_bytes(dir / "arc.gob",
                      with_directory(4, {{8, 5, std::string("BAD\x01\n", 5)}, {8, 5, "../X"}}));
    auto described = tool("arclist", {"arc.gob"}, dir.path());
    EXPECT_EQ(described.exit_code, 3);
    EXPECT_NE(described.out.find("BAD\\x01\\x0A"), std::string::npos) << described.out;
    // The raw byte must be gone, not merely accompanied by its escaped form.
    EXPECT_EQ(described.out.find("BAD\x01"), std::string::npos);
    EXPECT_NE(described.out.find("../X"), std::string::npos);
    int flagged = 0;
    // Counts lines, not occurrences: each unsafe entry has one line with the flag, and the good
    // entries have none.
    for (const std::string& line : gobtest::lines(described.out))
        flagged += line.find("(unsafe name)") != std::string::npos;
    EXPECT_EQ(flagged, 2);  // control characters make an unsafe name too

    // Neither the listing nor the batch carries a name that breaks its line.
    auto names = tool("arclist", {"arc.gob", "/r"}, dir.path());
    EXPECT_EQ(gobtest::lines(names.out), (std::vector<std::string>{"GOOD1", "GOOD2"}));
    auto batch = tool("arclist", {"arc.gob", "/s"}, dir.path());
    EXPECT_EQ(batch.exit_code, 3);
    // The archive was given as a relative name but appears with its full path, so the batch line
    // still finds it when run from another directory.
    EXPECT_EQ(
        gobtest::lines(batch.out),
        (std::vector<std::string>{"pullfile " + (dir / "arc.gob").string() + " GOOD1 GOOD2"}));
}

// Entries that would replace the running batch or take the extractor's place
// under a name the lookup tries are left out of the batch, each said on
// standard error, with exit code 3; the rest are all in it.
TEST(DamagedArchive, TheBatchLeavesOutItsOwnNameAndTheExtractorsAndSaysSo) {
    // The mixed spellings show that the comparison ignores case, and PULLFILE without an extension
    // counts as well.
    const std::vector<std::string> reserved = {"GOBX$$$.BAT",  "gobx$$$.Bat",  "PULLFILE.COM",
                                               "pullfile.exe", "PullFile.BAT", "PULLFILE",
                                               "pullfile"};
    std::vector<GobSlot> extra;
    for (const std::string& name : reserved) extra.push_back({8, 5, name});
    extra.push_back({13, 5, "PULLFILE.TXT"});  // another extension: no program
    test::TempDir dir;
    // Two good entries, the seven reserved names and PULLFILE.TXT make ten, so the directory
    // itself is sound and exit code 3 comes from the names left out.
    test::write_bytes(dir / "arc.gob", with_directory(2 + 8, extra));
    auto batch = tool("arclist", {"arc.gob", "/s"}, dir.path());
    EXPECT_EQ(batch.exit_code, 3);
    EXPECT_EQ(gobtest::lines(batch.out),
              (std::vector<std::string>{"pullfile " + (dir / "arc.gob").string() +
                                        " GOOD1 GOOD2 PULLFILE.TXT"}));
    // Reserved name i is entry i + 2, behind GOOD1 and GOOD2: GOBX$$$.BAT is entry 2 and the last,
    // pullfile, is entry 8. The message quotes the name in its stored case.
    for (std::size_t i = 0; i < reserved.size(); ++i) {
        const std::string said = "entry " + std::to_string(i + 2) + " \"" + reserved[i] +
                                 "\" left out: it would replace the batch or pullfile";
        EXPECT_NE(batch.err.find(said), std::string::npos) << said << "\n" << batch.err;
    }
}

// NUL in a command line is the null device: an entry of that name would
// reach pullfile as no entry's name and be written nowhere.
TEST(DamagedArchive, TheBatchLeavesOutAnEntryNamedNulAndSaysSo) {
    test::TempDir dir;
    // NUL and nul become entries 2 and 3. NUL.TXT, entry 4, must stay in the batch, as only the
    // bare name is left out.
    test::write_bytes(dir / "arc.gob",
                      with_directory(2 + 3, {{8, 5, "NUL"}, {8, 5, "nul"}, {13, 5, "NUL.TXT"}}));
    auto batch = tool("arclist", {"arc.gob", "/s"}, dir.path());
    EXPECT_EQ(batch.exit_code, 3);
    EXPECT_EQ(gobtest::lines(batch.out),
              (std::vector<std::string>{"pullfile " + (dir / "arc.gob").string() +
                                        " GOOD1 GOOD2 NUL.TXT"}));
    for (const char* said : {"entry 2 \"NUL\" left out: it names the null device",
                             "entry 3 \"nul\" left out: it names the null device"})
        EXPECT_NE(batch.err.find(said), std::string::npos) << said << "\n" << batch.err;
}

TEST(NotAnArchive, ToolsRefuseWithExitCodeTwo) {
    test::TempDir dir;
    // The first three letters match the signature but the fourth byte is S instead of 0x0A. The
    // other file ends before a fourth byte.
    test::write_file(dir / "gobs.gob", "GOBS and more bytes");
    test::write_file(dir / "short.gob", "GOB");
    for (const char* file : {"gobs.gob", "short.gob"}) {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"arclist", file}, {"arclist", file, "/r"}, {"pullfile", file, "A"}}) {
            // args[0] is the tool. The braces build a new vector from the iterator pair, that is,
            // from the remaining arguments.
            auto r = tool(args[0], {args.begin() + 1, args.end()}, dir.path());
            EXPECT_EQ(r.exit_code, 2) << args[0] << " " << file;
            EXPECT_NE(r.err.find("is not a GOB archive"), std::string::npos) << r.err;
        }
    }
    // A file that cannot be opened shares exit code 2 with a wrong signature, so the message has
    // to tell them apart.
    auto missing = tool("arclist", {"none.gob"}, dir.path());
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("cannot open none.gob"), std::string::npos);
}

// A single unsuitable name stops the whole run, even when other files such as ok.bm would fit.
TEST(Bundler, RefusesNamesThatDoNotFitAndKeepsTheOldArchive) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string err;
    } cases[] = {
        {"long name",
         {"ok.bm", "toolongname.txt"},
         "\"toolongname.txt\" does not fit a DOS 8.3 name"},
        {"long extension", {"wall.bmpx"}, "\"wall.bmpx\" does not fit"},
        {"leading dot", {".hidden"}, "\".hidden\" does not fit"},
        {"blank", {"a b.txt"}, "\"a b.txt\" does not fit"},
        {"same name in upper case", {"a.txt", "A.TXT"}, "two files give the entry name A.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // The case pair a.txt and A.TXT needs a case-sensitive file system; elsewhere the second
        // write would replace the first and no clash would arise.
        for (const std::string& f : c.files) test::write_file(dir / "src" / f, f);
        // Plain text stands in for the earlier archive, so any write to out.gob changes it
        // visibly.
        test::write_file(dir / "out.gob", "previous archive");
        auto r = tool("bundler", {"src", "out.gob"}, dir.path());
        EXPECT_EQ(r.exit_code, 3);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("no archive written"), std::string::npos);
        EXPECT_EQ(test::read_file(dir / "out.gob"), "previous archive");
        // Also catches a half-written temporary file left beside the archive.
        EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"out.gob", "src"}));
    }
    // Without a source directory the exit code is 2 instead of 3, and no empty archive may appear.
    test::TempDir dir;
    auto r = tool("bundler", {"nothere", "out.gob"}, dir.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("cannot read the directory nothere"), std::string::npos);
    EXPECT_FALSE(test::fs::exists(dir / "out.gob"));
}

TEST(Arcbuild, BadListsAndMissingFilesWriteNoArchive) {
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> files;  // in the .GOX directory
        int exit_code;
        std::string out;  // part of the report
    } cases[] = {
        {"missing file", "A.TXT\nMISSING.BM\n", {"A.TXT"}, 3, "MISSING.BM   missing"},
        {"path in the list",
         "A.TXT\n../../secret\n",
         {"A.TXT"},
         2,
         "line 2: \"../../secret\" is not a DOS 8.3 file name"},
        {"long name", "A.TXT\r\nLONGERTHAN8.TXT\r\n", {"A.TXT"}, 2, "\"LONGERTHAN8.TXT\""},
        {"overlong line", "A.TXT\n" + std::string(400, 'X') + "\n", {"A.TXT"}, 2, "line 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::write_file(dir / "gobdata" / "dark.goM", c.list);
        for (const std::string& f : c.files) test::write_file(dir / "gobdata" / "dark.goX" / f, f);
        // Only the list is named on the command line; arcbuild finds the .goX directory beside it
        // by itself.
        auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("No archive written."), std::string::npos) << r.out;
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(listing(dir / "gobdata"), (std::set<std::string>{"dark.goM", "dark.goX"}));
    }
}

TEST(Arcbuild, NamesStoredInUpperCaseAndARepeatedNameKeepsItsFirstPlace) {
    test::TempDir dir;
    test::write_file(dir / "gobdata" / "dark.goM", "  b.txt\nA.TXT\n\nB.TXT\n");
    test::write_file(dir / "gobdata" / "dark.goX" / "A.TXT", "aa");
    test::write_file(dir / "gobdata" / "dark.goX" / "B.TXT", "bbb");
    auto r = tool("arcbuild", {"gobdata\\dark.goM"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("line 4: B.TXT listed again, left out"), std::string::npos) << r.out;
    // The archive's name may come out in either case, so the directory is searched for both
    // spellings.
    test::fs::path archive;
    for (const auto& e : test::fs::directory_iterator(dir / "gobdata"))
        if (e.path().filename() == "dark.goB" || e.path().filename() == "DARK.GOB")
            archive = e.path();
    ASSERT_FALSE(archive.empty());
    auto entries = test::read_gob(test::read_bytes(archive));
    // Stops here on a wrong size, since the checks below index the entries directly.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "B.TXT");
    EXPECT_EQ(entries[0].data, (Bytes{'b', 'b', 'b'}));
    EXPECT_EQ(entries[1].name, "A.TXT");
}

TEST(Usage, EveryToolExplainsItselfWithExitCodeOne) {
    for (const char* name : {"arclist", "pullfile", "arcbuild", "bundler", "lvlnames"}) {
        auto r = tool(name, {}, test::fs::current_path());
        EXPECT_EQ(r.exit_code, 1) << name;
        // rfind with position 0 matches only at the start, so nothing may come before the usage
        // text.
        EXPECT_EQ(r.err.rfind("Usage is ", 0), 0u) << name << ": " << r.err;
    }
}

TEST(Usage, DashIsNoFileName) {
    // "-" would be standard input or output: refused with the usage line,
    // nothing read or written under that name.
    test::TempDir dir;
    // Everything the other arguments refer to exists and is valid, which leaves the dash as the
    // only reason to refuse.
    test::write_file(dir / "d" / "A.TXT", "a");
    test::write_file(dir / "L.GOM", "A.TXT\n");
    test::write_file(dir / "L.GOX" / "A.TXT", "a");
    test::Bytes gob = with_directory(2);
    test::write_bytes(dir / "A.GOB", gob);
    struct Case {
        const char* tool;
        std::vector<std::string> args;
    };
    // The dash is tried as input and as output, and also behind valid arguments. For pullfile with
    // GOOD1 before the dash, GOOD1 must not be written either, so the arguments are checked before
    // any work starts.
    const Case cases[] = {
        {"arclist", {"-"}},           {"arclist", {"-", "/r"}},
        {"pullfile", {"-", "GOOD1"}}, {"pullfile", {"A.GOB", "GOOD1", "-"}},
        {"arcbuild", {"-"}},          {"bundler", {"d", "-"}},
        {"bundler", {"-", "B.GOB"}},  {"lvlnames", {"-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " " << testing::PrintToString(c.args));
        // Taken anew for each case, as all cases share one directory.
        const auto before = listing(dir.path());
        auto r = tool(c.tool, c.args, dir.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(std::string(c.tool) + ": \"-\" is no file name here", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find("\nUsage is "), std::string::npos) << r.err;
        EXPECT_EQ(listing(dir.path()), before);
    }
}

}  // namespace
