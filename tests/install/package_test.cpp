// The Debian package as a user gets it: made by CPack from this build, its
// contents listed by dpkg-deb, then unpacked into a temporary tree whose
// programs make a workspace for a sample game in which BRELK extracts an
// entry. Nothing is installed into the machine's own /usr.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

// The programs every package holds, each with its manual page.
const char* const kPrograms[] = {"brelk",   "texlook",  "texout",   "texin",          "pilotfix",
                                 "arclist", "pullfile", "arcbuild", "bundler",        "lvlnames",
                                 "voc2wav", "wav2voc",  "gmdplay",  "gmd2mid",        "mid2gmd",
                                 "3do2obj", "lev2obj",  "objlook",  "brelk-workspace"};

// Names of the entries in a directory that end in the suffix, with the suffix taken off: "brelk.1"
// with ".1" gives "brelk". The empty default keeps every name whole. A missing directory throws,
// which fails the calling test.
std::set<std::string> names_in(const fs::path& dir, const std::string& suffix = "") {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.ends_with(suffix)) names.insert(n.substr(0, n.size() - suffix.size()));
    }
    return names;
}

// The package is built once and shared by the tests through static members, as packing is slow;
// the tests only read it. A failed ASSERT in SetUpTestSuite leaves just that function, so each
// test checks deb_ again before using it.
class Package : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        // With -B the package is written to the temporary directory and not into the build tree,
        // so the search below meets only what this run made.
        const auto r = test::run({"/usr/bin/cpack", "-G", "DEB", "--config",
                                  (fs::path(BRELK_BUILD_DIR) / "CPackConfig.cmake").string(), "-B",
                                  dir_->path().string()},
                                 {.cwd = dir_->path(), .timeout_s = 300});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        // The version stands between the two parts of the name and is left open, so a new version
        // does not break the test.
        for (const auto& e : fs::directory_iterator(dir_->path()))
            if (e.path().filename().string().starts_with("brelk_") &&
                e.path().filename().string().ends_with("_amd64.deb"))
                deb_ = new fs::path(e.path());
        ASSERT_NE(deb_, nullptr) << r.out;
    }
    static void TearDownTestSuite() {
        delete deb_;
        delete dir_;
    }

    static test::TempDir* dir_;
    static fs::path* deb_;
};
// Null until a package is found; the checks of deb_ rely on it.
test::TempDir* Package::dir_ = nullptr;
fs::path* Package::deb_ = nullptr;

TEST_F(Package, HoldsEveryProgramWithItsManualPageUnderUsr) {
    ASSERT_NE(deb_, nullptr);
    const auto list = test::run({"/usr/bin/dpkg-deb", "-c", deb_->string()});
    ASSERT_EQ(list.exit_code, 0) << list.err;
    std::set<std::string> bin, man;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) {
        // A line of the listing has the mode, owner, size and date before the path, which starts
        // at the first "./".
        const std::string path = line.substr(line.find("./"));
        EXPECT_TRUE(path.starts_with("./usr/")) << path;
        // "./usr/bin/" is 10 characters long. The size check skips the entry of the directory
        // itself, which would add an empty name.
        if (path.starts_with("./usr/bin/") && path.size() > 10) {
            bin.insert(path.substr(10));
            EXPECT_EQ(line.substr(0, 10), "-rwxr-xr-x") << line;
        }
        // The prefix has 21 characters and ".1" two more, hence size - 23:
        // "./usr/share/man/man1/brelk.1" has 28 and leaves the 5 of "brelk". A compressed page,
        // ending in ".1.gz", would not be counted.
        if (path.starts_with("./usr/share/man/man1/") && path.ends_with(".1"))
            man.insert(path.substr(21, path.size() - 23));
    }
    for (const char* p : kPrograms) EXPECT_TRUE(bin.contains(p)) << p;
    // Every program has its page, every page its program, and every page of
    // the sources is installed.
    EXPECT_EQ(bin, man);
    // Together with the comparison above, this ties all three sets: a page added to the sources
    // without an installed program of that name fails here.
    EXPECT_EQ(man, names_in(fs::path(BRELK_SOURCE_DIR) / "docs" / "man", ".1"));
    EXPECT_NE(list.out.find("./usr/share/icons/hicolor/scalable/apps/brelk.svg"),
              std::string::npos);
    // The sample's tools stay out: `dark` would stand in for the real game.
    EXPECT_FALSE(bin.contains("dark"));
    EXPECT_FALSE(bin.contains("mkdemo"));

    const auto fields = test::run({"/usr/bin/dpkg-deb", "-f", deb_->string(), "Package", "Depends",
                                   "Recommends", "Architecture"});
    // The libraries are looked up by name only, so the version conditions after them may change.
    // Recommends is compared as a whole line.
    EXPECT_NE(fields.out.find("Package: brelk\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("libsdl2-2.0-0"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("libpng16-16"), std::string::npos) << fields.out;
    for (const char* lib :
         {"libisal2", "libsndfile1", "libsamplerate0", "libfluidsynth3", "libgif7"})
        EXPECT_NE(fields.out.find(lib), std::string::npos) << lib << fields.out;
    EXPECT_NE(fields.out.find("Recommends: dosbox, timgm6mb-soundfont\n"), std::string::npos)
        << fields.out;
    EXPECT_NE(fields.out.find("Architecture: amd64\n"), std::string::npos) << fields.out;
}

TEST_F(Package, UnpackedProgramsMakeAWorkspaceWhereBrelkExtracts) {
    ASSERT_NE(deb_, nullptr);
    test::TempDir tmp;
    const fs::path tree = tmp / "tree";
    // dpkg -x only unpacks the files: it needs no root rights and leaves the package database
    // alone.
    ASSERT_EQ(test::run({"/usr/bin/dpkg", "-x", deb_->string(), tree.string()}).exit_code, 0);
    const fs::path bin = tree / "usr" / "bin";
    for (const char* p : kPrograms)
        EXPECT_TRUE(fs::exists(tree / "usr" / "share" / "man" / "man1" / (std::string(p) + ".1")))
            << p;

    // A sample game from the build's own tool; then only the unpacked tree
    // and the system's programs.
    ASSERT_EQ(test::run({test::program("mkdemo").string(), (tmp / "sample").string()}).exit_code,
              0);
    const fs::path game = tmp / "sample" / "c" / "dark";
    // HOME points into the temporary directory, so the desktop entry does not land in the user's
    // own menu. XDG_DATA_HOME would override ~/.local/share, where the entry is looked for below.
    const std::map<std::string, std::optional<std::string>> env = {
        {"PATH", bin.string() + ":/usr/bin:/bin"},
        {"HOME", (tmp / "home").string()},
        {"XDG_DATA_HOME", std::nullopt}};
    // The blank in the name is deliberate: the desktop entry has to quote the path in Exec, but
    // not in Path.
    const fs::path ws = tmp / "my brelk";
    auto made =
        test::run({(bin / "brelk-workspace").string(), ws.string(), "--game", game.string()},
                  {.env = env, .timeout_s = 60});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    for (const char* p : kPrograms) {
        if (std::string(p) == "brelk-workspace") continue;
        ASSERT_TRUE(fs::is_symlink(ws / p)) << p;
        // The links must lead into the unpacked tree, not to programs of the same name in
        // /usr/bin.
        EXPECT_EQ(fs::read_symlink(ws / p), bin / p);
    }
    const fs::path apps = tmp / "home" / ".local" / "share" / "applications";
    // The name of the entry is not fixed here, so it is taken from the listing. Exactly one must
    // exist before begin() is dereferenced.
    ASSERT_EQ(names_in(apps, ".desktop").size(), 1u);
    const std::string entry =
        test::read_file(apps / (*names_in(apps, ".desktop").begin() + ".desktop"));
    EXPECT_NE(entry.find("\nExec=env BRELK_STARTUP_WINDOW=1 \"" + (ws / "brelk").string() + "\"\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nPath=" + ws.string() + "\n"), std::string::npos) << entry;

    // [G] [X]: TEXTURES, its first entry; Esc back to the main menu, Esc ends.
    auto r = test::run({(ws / "brelk").string()},
                       {.cwd = ws,
                        .env = {{"PATH", bin.string() + ":/usr/bin:/bin"},
                                {"BRELK_KEYS", "g x {Down} {Enter} {Enter} {Esc} {Esc}"},
                                {"BRELK_KEYS_FILE", std::nullopt}}});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The exact size, 32 + 4096 = 4128 bytes, tells a whole entry from a cut one. fs::file_size
    // throws if the file is missing, so a failed extraction fails the test too.
    EXPECT_EQ(fs::file_size(ws / "textures" / "BRICK.BM"), 32u + 64 * 64);
}

}  // namespace
