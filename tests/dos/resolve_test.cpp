/*
 * Checks how DOS and host names are turned into host paths, and how the other dos calls behave on
 * the result. The Drives fixture builds a small tree with two mapped drives and makes it current;
 * its tests then cover drive letters, a directory kept for each drive, matching without regard to
 * case, the case of new names, NUL, and executables found by their .EXE or .COM names. The last
 * test needs no fixture and checks how BRELK.INI itself is read. The current directory and the
 * drive table belong to the whole process, so each test has to put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/dos.hpp"
#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

// A temporary directory made current, with a BRELK.INI mapping two drives:
// C to the relative directory c, D to the absolute directory ddrive. An
// earlier section with a D line must not count.
class Drives : public ::testing::Test {
  protected:
    // The order matters: the files are written, the directory is made current, and only then is
    // the drive table reset, because BRELK.INI and the relative root c are found from the current
    // directory.
    void SetUp() override {
        saved_ = fs::current_path();
        test::write_file(tmp_ / "BRELK.INI", "[OTHER]\nD=/nowhere\n[DOS-DRIVES]\nC=c\nd=" +
                                                 (tmp_ / "ddrive").string() + "\n");
        test::write_file(tmp_ / "c/Dark/Dark.gob", "gob");
        test::write_file(tmp_ / "c/Alpha.txt", "mixed");
        // Differs from the file above in case alone, so these tests need a file system that tells
        // case apart. The contents show which of the two was opened.
        test::write_file(tmp_ / "c/ALPHA.TXT", "upper");
        fs::create_directories(tmp_ / "c/brelk");
        fs::create_directories(tmp_ / "ddrive/sub");
        fs::current_path(tmp_.path());
        dos::reset_drives();
    }
    // Runs before tmp_ is destroyed, so the process has left the directory by the time it is
    // deleted. The reset then drops the drives that pointed into it.
    void TearDown() override {
        fs::current_path(saved_);
        dos::reset_drives();
    }
    // Host path of a name given relative to the temporary directory.
    std::string at(const std::string& rel) const { return (tmp_ / rel).string(); }

    test::TempDir tmp_;
    fs::path saved_;
};

// The result carries the spelling found on disk. In C:\DARK\..\..\..\BRELK the first ".." returns
// from DARK to the root, the other two stay there, and BRELK then matches c/brelk.
TEST_F(Drives, DriveLettersMapToTheirDirectories) {
    struct Case {
        const char* dos;
        const char* host;
    } cases[] = {
        {"C:\\DARK\\DARK.GOB", "c/Dark/Dark.gob"},
        {"c:/dark/dark.gob", "c/Dark/Dark.gob"},
        {"C:\\", "c"},
        {"C:", "c"},
        {"D:\\SUB", "ddrive/sub"},
        {"C:\\DARK\\..\\..\\..\\BRELK", "c/brelk"},
        {"C:\\.\\Dark\\.\\DARK.GOB", "c/Dark/Dark.gob"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::resolve(c.dos), at(c.host)) << c.dos;
    EXPECT_TRUE(dos::exists("C:\\DARK\\DARK.GOB"));
}

// ".." at a drive's root stays at the root: whatever the form, a file of the
// same name just outside the drive is never the one opened.
TEST_F(Drives, DotDotAtADrivesRootNeverLeavesTheDrive) {
    // The same name lies outside the drives and in both roots, each with its own contents, so what
    // is read tells which file was opened.
    test::write_file(tmp_ / "SECRET.TXT", "outside");
    test::write_file(tmp_ / "c/SECRET.TXT", "c root");
    test::write_file(tmp_ / "ddrive/SECRET.TXT", "d root");
    struct Case {
        const char* cd;  // made current first
        const char* name;
        const char* content;
    } cases[] = {
        {"C:\\", "C:\\..\\SECRET.TXT", "c root"},
        {"C:\\", "C:..\\SECRET.TXT", "c root"},
        {"C:\\", "\\..\\..\\SECRET.TXT", "c root"},
        {"C:\\", "D:\\..\\SECRET.TXT", "d root"},
        {"C:\\", "D:..\\..\\SECRET.TXT", "d root"},
        {"D:\\SUB", "\\..\\..\\SECRET.TXT", "d root"},
        {"D:\\SUB", "D:..\\..\\..\\SECRET.TXT", "d root"},
        {"D:\\SUB", "C:\\..\\..\\SECRET.TXT", "c root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cd) + " then " + c.name);
        // Forgets the directories that the case before left on each drive.
        dos::reset_drives();
        // chdir alone does not switch to another drive, so the drive is selected first, by the
        // letter that starts cd.
        ASSERT_TRUE(dos::set_drive(c.cd[0]));
        ASSERT_TRUE(dos::chdir(c.cd));
        std::FILE* f = dos::fopen(c.name, "rb");
        ASSERT_NE(f, nullptr);
        char buf[16] = {};
        size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), c.content);
        // The calls above moved the host directory too; it must be back here before the next reset
        // looks for BRELK.INI.
        fs::current_path(tmp_.path());
    }
}

TEST_F(Drives, UnmappedDriveIsNotReady) {
    // An empty string, not a made-up path, stands for a drive that is not mapped. The calls below
    // then fail instead of creating something on the host.
    EXPECT_EQ(dos::resolve("E:\\X.TXT"), "");
    EXPECT_FALSE(dos::exists("E:\\"));
    EXPECT_EQ(dos::fopen("E:\\X.TXT", "wt"), nullptr);
    EXPECT_EQ(dos::open("E:\\X.TXT", dos::WRONLY | dos::CREAT | dos::TRUNC), -1);
    EXPECT_EQ(dos::rename("C:\\DARK\\DARK.GOB", "E:\\DARK.GOB"), -1);
    EXPECT_FALSE(dos::set_drive('E'));
    EXPECT_FALSE(dos::chdir("E:\\"));
    EXPECT_TRUE(fs::exists(tmp_ / "c/Dark/Dark.gob"));
    // Counts the regular files in the whole tree, so a file created by one of the refused calls
    // would be noticed wherever it landed.
    int entries = 0;
    for (auto& e : fs::recursive_directory_iterator(tmp_.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 4);  // BRELK.INI and the three files of the fixture
}

// Follows one session across both drives: each change is checked through getcwd, in DOS form, and
// through the real current directory of the process.
TEST_F(Drives, EachDriveKeepsItsDirectoryAndTheHostFollowsTheCurrentOne) {
    // The temporary directory is the parent of both roots and lies on neither, so there is no
    // current drive and getcwd gives a host path.
    EXPECT_EQ(dos::current_drive(), 0);
    EXPECT_EQ(dos::getcwd(), tmp_.path().string());

    ASSERT_TRUE(dos::set_drive('c'));
    EXPECT_EQ(dos::current_drive(), 'C');
    EXPECT_EQ(dos::getcwd(), "C:\\");
    EXPECT_EQ(fs::current_path(), tmp_ / "c");

    ASSERT_TRUE(dos::chdir("dark"));
    EXPECT_EQ(dos::getcwd(), "C:\\Dark");
    EXPECT_EQ(fs::current_path(), tmp_ / "c/Dark");

    // Another drive's directory changes without leaving this one.
    ASSERT_TRUE(dos::chdir("D:\\SUB"));
    EXPECT_EQ(dos::current_drive(), 'C');
    EXPECT_EQ(fs::current_path(), tmp_ / "c/Dark");
    // A name with a drive but no leading backslash starts from that drive's own directory, here
    // \sub, although C is current. The file doesn't exist, so its name stays as written.
    EXPECT_EQ(dos::resolve("D:x.dat"), at("ddrive/sub/x.dat"));

    ASSERT_TRUE(dos::set_drive('D'));
    EXPECT_EQ(dos::getcwd(), "D:\\sub");
    EXPECT_EQ(fs::current_path(), tmp_ / "ddrive/sub");
    EXPECT_EQ(dos::resolve("C:DARK.GOB"), at("c/Dark/Dark.gob"));
    // Without a letter, a leading backslash means the root of the current drive, which is D now.
    EXPECT_EQ(dos::resolve("\\SUB"), at("ddrive/sub"));

    ASSERT_TRUE(dos::set_drive('C'));
    EXPECT_EQ(fs::current_path(), tmp_ / "c/Dark");
    // A missing directory and a plain file are both refused, and the current directory stays where
    // it was.
    EXPECT_FALSE(dos::chdir("C:\\NOPE"));
    EXPECT_FALSE(dos::chdir("C:\\DARK\\DARK.GOB"));
    EXPECT_EQ(dos::getcwd(), "C:\\Dark");
    ASSERT_TRUE(dos::chdir("\\"));
    EXPECT_EQ(dos::getcwd(), "C:\\");
    EXPECT_EQ(fs::current_path(), tmp_ / "c");

    // A host directory off every drive leaves no current drive.
    ASSERT_TRUE(dos::chdir(tmp_.path().string()));
    EXPECT_EQ(dos::current_drive(), 0);
    // With no current drive, a leading backslash is the host's root.
    EXPECT_EQ(dos::resolve("\\etc"), "/etc");
}

TEST_F(Drives, StartsOnTheDriveHoldingTheCurrentDirectory) {
    // A lower-case settings file with CR LF line ends, mapping the directory itself.
    fs::remove(tmp_ / "BRELK.INI");
    // Both values are relative to c/brelk, so C is its parent c and X is c/brelk itself. Both
    // roots hold the current directory.
    test::write_file(tmp_ / "c/brelk/brelk.ini", "[DOS-DRIVES]\r\nC=..\r\nX=.\r\n");
    fs::current_path(tmp_ / "c/brelk");
    dos::reset_drives();
    EXPECT_EQ(dos::current_drive(), 'X');  // the longest root holding the directory
    ASSERT_TRUE(dos::set_drive('C'));      // other drives start at their root
    EXPECT_EQ(dos::getcwd(), "C:\\");
    EXPECT_EQ(fs::current_path(), tmp_ / "c");
    EXPECT_EQ(dos::resolve("C:\\DARK"), at("c/Dark"));
    EXPECT_EQ(dos::resolve("X:\\"), at("c/brelk"));
}

// Host names come back in the form they were given, relative and with ".." kept, and only the
// spelling of each part changes. Once a part is not found, the rest stays as written, as in
// c/missing/DARK.GOB.
TEST_F(Drives, NamesMatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* host;
    } cases[] = {
        {"c/alpha.TXT", "c/ALPHA.TXT"},  // first of two matches in sorted order
        {"c/Alpha.txt", "c/Alpha.txt"},  // the exact name wins
        {"C/DARK/DARK.GOB", "c/Dark/Dark.gob"},
        {"c\\dark\\dark.gob", "c/Dark/Dark.gob"},
        {"c/missing/DARK.GOB", "c/missing/DARK.GOB"},
        {"c/Dark/../Alpha.txt", "c/Dark/../Alpha.txt"},
        {"c/Dark/../alpha.TXT", "c/Dark/../ALPHA.TXT"},
        {"c/DARK/../alpha.txt", "c/Dark/../ALPHA.TXT"},
        {"c/link/dark.gob", "c/link/Dark.gob"},  // through a link to a directory
        {"c/LINK/Dark.gob", "c/link/Dark.gob"},
        {"c/Dark/Dark.gob/x", "c/Dark/Dark.gob/x"},  // a file is no directory
    };
    // The link's target is relative to the directory the link is in, so it leads to c/Dark.
    fs::create_directory_symlink("Dark", tmp_ / "c/link");
    for (const auto& c : cases) EXPECT_EQ(dos::resolve(c.name), c.host) << c.name;
    EXPECT_EQ(dos::resolve(at("C/DARK")), at("c/Dark"));
    // Neither file has exactly this name, so ALPHA.TXT, first in sorted order, is opened.
    std::FILE* f = dos::fopen("c/ALPHA.txt", "rt");
    ASSERT_NE(f, nullptr);
    char buf[16];
    ASSERT_NE(dos::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(buf, "upper");
}

// A new name is made in upper case when it is given with a backslash or a drive letter, and as
// written when it has slashes alone. An existing file keeps its spelling in either form.
TEST_F(Drives, CreatedNamesAreUpperCaseThroughDosForm) {
    auto create = [](const std::string& name) {
        std::FILE* f = dos::fopen(name, "wt");
        if (f) std::fputs("new", f);
        // A failed open gives false without reaching fclose.
        return f && std::fclose(f) == 0;
    };
    ASSERT_TRUE(create("c\\Dark\\newfile.txt"));
    ASSERT_TRUE(create("C:\\brelk\\made.dat"));
    ASSERT_TRUE(create("c/Dark/newhost.txt"));
    ASSERT_TRUE(create("C:\\DARK\\dark.GOB"));  // the existing file, in another case
    EXPECT_TRUE(fs::exists(tmp_ / "c/Dark/NEWFILE.TXT"));
    EXPECT_TRUE(fs::exists(tmp_ / "c/brelk/MADE.DAT"));
    EXPECT_TRUE(fs::exists(tmp_ / "c/Dark/newhost.txt"));
    EXPECT_EQ(test::read_file(tmp_ / "c/Dark/Dark.gob"), "new");
    // The write went to Dark.gob, with no second file beside it in the case that was asked for.
    EXPECT_FALSE(fs::exists(tmp_ / "c/Dark/DARK.GOB"));

    int h = dos::open("C:\\brelk\\handle.bin", dos::WRONLY | dos::CREAT | dos::BINARY);
    ASSERT_GE(h, 0);
    dos::close(h);
    EXPECT_TRUE(fs::exists(tmp_ / "c/brelk/HANDLE.BIN"));

    // The form of the target decides, not that of the source: the DOS target becomes RENAMED.TXT,
    // while the host target below stays host.txt.
    EXPECT_EQ(dos::rename("c/Dark/newhost.txt", "C:\\DARK\\renamed.txt"), 0);
    EXPECT_TRUE(fs::exists(tmp_ / "c/Dark/RENAMED.TXT"));
    EXPECT_EQ(dos::rename("c/Dark/renamed.txt", "c/Dark/host.txt"), 0);
    EXPECT_TRUE(fs::exists(tmp_ / "c/Dark/host.txt"));
}

TEST_F(Drives, NulIsTheNullDeviceAnywhere) {
    // E:\NUL belongs here although drive E is not mapped.
    for (const char* name : {"NUL", "nul", "C:\\DARK\\Nul", "c/brelk/nUl", "E:\\NUL"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dos::is_null_device(name));
        EXPECT_EQ(dos::resolve(name), "/dev/null");
        EXPECT_TRUE(dos::exists(name));
        std::FILE* out = dos::fopen(name, "wt");
        ASSERT_NE(out, nullptr);
        EXPECT_GT(std::fputs("discarded\n", out), -1);
        EXPECT_EQ(std::fclose(out), 0);
        std::FILE* in = dos::fopen(name, "rb");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(std::fgetc(in), EOF);
        std::fclose(in);
        // The device can be neither removed nor renamed, and nothing can be renamed onto it.
        EXPECT_EQ(dos::remove(name), -1);
        EXPECT_EQ(dos::rename(name, "c/x"), -1);
        EXPECT_EQ(dos::rename("c/Alpha.txt", name), -1);
    }
    struct stat st;
    // The writes, the remove and the renames above must have left the real /dev/null a character
    // device.
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(fs::exists(tmp_ / "c/Alpha.txt"));
    // The whole last part has to be NUL: a longer name or an extension makes it an ordinary file.
    EXPECT_FALSE(dos::is_null_device("c/null"));
    EXPECT_FALSE(dos::is_null_device("c/nul.txt"));
}

// A name ending in .EXE or .COM that has no file of its own leads to the executable of the same
// name without the extension. Other extensions get no such treatment.
TEST_F(Drives, ExeAndComNamesFindTheHostExecutable) {
    test::write_file(tmp_ / "c/bin/pullfile", "#!\n");
    fs::permissions(tmp_ / "c/bin/pullfile", fs::perms::owner_all);
    test::write_file(tmp_ / "c/bin/notes", "text");
    fs::permissions(tmp_ / "c/bin/notes", fs::perms::owner_read | fs::perms::owner_write);
    test::write_file(tmp_ / "c/bin/tool.exe", "MZ");
    // Readable but not executable, and it still wins over the executable "tool" beside it: a file
    // that is really there needs no execute permission.
    fs::permissions(tmp_ / "c/bin/tool.exe", fs::perms::owner_read);
    test::write_file(tmp_ / "c/bin/tool", "#!\n");
    fs::permissions(tmp_ / "c/bin/tool", fs::perms::owner_all);

    struct Case {
        const char* name;
        const char* host;
    } cases[] = {
        {"C:\\BIN\\PULLFILE.EXE", "c/bin/pullfile"},
        {"C:\\bin\\pullfile.com", "c/bin/pullfile"},
        {"C:\\BIN\\TOOL.EXE", "c/bin/tool.exe"},    // a real file of that name wins
        {"C:\\BIN\\NOTES.EXE", "c/bin/NOTES.EXE"},  // not executable: no alias
        {"C:\\BIN\\PULLFILE.BAT", "c/bin/PULLFILE.BAT"},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::resolve(c.name), at(c.host)) << c.name;
    EXPECT_FALSE(dos::exists("C:\\BIN\\NOTES.EXE"));
    EXPECT_EQ(dos::resolve("c/bin/PullFile.Exe"), "c/bin/pullfile");

    ASSERT_TRUE(dos::set_drive('C'));
    // remove follows the same rule, so the host executable without an extension is what gets
    // deleted.
    EXPECT_EQ(dos::remove("bin\\pullfile.exe"), 0);
    EXPECT_FALSE(fs::exists(tmp_ / "c/bin/pullfile"));
}

// A directory is refused and stays. The second remove of the same file fails because the first has
// already deleted it.
TEST_F(Drives, RemoveDeletesFilesOnly) {
    EXPECT_EQ(dos::remove("C:\\BRELK"), -1);
    EXPECT_TRUE(fs::is_directory(tmp_ / "c/brelk"));
    EXPECT_EQ(dos::remove("C:\\DARK\\DARK.GOB"), 0);
    EXPECT_FALSE(fs::exists(tmp_ / "c/Dark/Dark.gob"));
    EXPECT_EQ(dos::remove("C:\\DARK\\DARK.GOB"), -1);
}

TEST_F(Drives, ListsDirectoriesSorted) {
    // The order is by character code: "AL" comes before "Al", and the capital D before the small
    // b.
    EXPECT_EQ(dos::list_dir("C:\\"),
              (std::vector<std::string>{"ALPHA.TXT", "Alpha.txt", "Dark", "brelk"}));
    EXPECT_TRUE(dos::list_dir("C:\\ALPHA.TXT").empty());
    EXPECT_TRUE(dos::is_directory("c:\\dark"));
    EXPECT_FALSE(dos::is_directory("c:\\dark\\dark.gob"));
}

// The drive table is read as every other setting is: exact section and key,
// the value as written, lines in pieces of 254 characters.
TEST(DriveTable, ReadAsEverySettingIs) {
    // ././.../dir or ././.../dir/: a value of any length naming dir.
    auto dir_of_length = [](std::size_t n) {
        // Each "./" adds two characters, so an odd length starts from the three of "dir" and an
        // even one from the four of "dir/". Either way the loop ends at exactly n.
        std::string v = n % 2 ? "dir" : "dir/";
        while (v.size() < n) v = "./" + v;
        return v;
    };
    // With 254 x's the next piece starts at "C=dir" and counts; with 253 the C ends the first
    // piece and "=dir" is left. "C=" and 252 characters fill a piece exactly, and 253 is one too
    // many. Cut to 252, the value of 400 would be nothing but "./" and still name an existing
    // directory, so "not ready" shows that a cut value is not used.
    struct Case {
        std::string ini;
        bool ready;
    } cases[] = {
        {"[DOS-DRIVES]\nC=dir\n", true},
        {"[DOS-DRIVES]\r\nc=dir\r\n", true},
        {"[DOS-DRIVES]\nC = dir\n", false},
        {"[DOS-DRIVES]\n C=dir\n", false},
        {"[DOS-DRIVES] \nC=dir\n", false},
        {"[dos-drives]\nC=dir\n", false},
        {"[DOS-DRIVES]\nC=\n", false},
        {std::string(2 << 20, 'x') + "\n[DOS-DRIVES]\nC=dir\n", true},
        // A line's second piece is a line of its own.
        {"[DOS-DRIVES]\n" + std::string(254, 'x') + "C=dir\n", true},
        {"[DOS-DRIVES]\n" + std::string(253, 'x') + "C=dir\n", false},
        {"[DOS-DRIVES]\nC=" + dir_of_length(252) + "\n", true},
        {"[DOS-DRIVES]\nC=" + dir_of_length(252), true},
        {"[DOS-DRIVES]\nC=" + dir_of_length(253) + "\n", false},
        {"[DOS-DRIVES]\nC=" + dir_of_length(400) + "\n", false},
    };
    test::TempDir tmp;
    fs::create_directories(tmp / "dir");
    const fs::path saved = fs::current_path();
    fs::current_path(tmp.path());
    for (const Case& c : cases) {
        // One of the files is over 2 MiB, so the trace shows only its start and its size.
        SCOPED_TRACE(c.ini.substr(0, 40) + " ... " + std::to_string(c.ini.size()));
        test::write_file(tmp / "BRELK.INI", c.ini);
        // Makes the next lookup use the file just written and not the table of the case before.
        dos::reset_drives();
        std::string host = dos::resolve("C:\\");
        EXPECT_EQ(!host.empty(), c.ready) << host;
        if (c.ready) {
            // Compared part by part with the canonical path, so no "./" or trailing slash from the
            // setting may remain in host.
            EXPECT_EQ(fs::path(host), fs::canonical(tmp / "dir"));
        }
    }
    // Leaves the temporary directory before tmp deletes it, then drops the drives read from it.
    fs::current_path(saved);
    dos::reset_drives();
}

}  // namespace
