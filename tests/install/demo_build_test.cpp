// `./run demo` on a clean copy of the sources builds the programs and the
// sample's tools, and no test: its build runs dry (make -n), so the test
// costs a configure, and the log names every object the real build makes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

// The sources as a clone has them: no build trees, no sample, no fuzz output.
void copy_sources(const fs::path& from, const fs::path& to) {
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("build") || name == ".git" || name == "demo") continue;
        fs::copy(e.path(), to / name, fs::copy_options::recursive);
    }
    fs::remove_all(to / "fuzz" / "out");
}

TEST(DemoBuild, OnACleanCloneBuildsTheProgramsAndNoTest) {
    test::TempDir tmp;
    const fs::path src = tmp / "clone";
    fs::create_directory(src);
    copy_sources(BRELK_SOURCE_DIR, src);
    const auto r = test::run({(src / "run").string(), "demo"},
                             {.cwd = src,
                              .env = {{"MAKEFLAGS", "-nk"},
                                      {"DISPLAY", std::nullopt},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"BRELK_DEMO_DIR", (tmp / "demo").string()},
                                      {"BRELK_DEMO_BIN", std::nullopt}},
                              .timeout_s = 300});
    const std::string log = r.out + r.err;
    std::set<std::string> objects;
    std::istringstream lines(log);
    const std::string mark = "Building CXX object ";
    for (std::string line; std::getline(lines, line);)
        if (auto at = line.find(mark); at != std::string::npos)
            objects.insert(line.substr(at + mark.size(), line.find('"', at) - at - mark.size()));
    ASSERT_FALSE(objects.empty()) << log;
    for (const std::string& o : objects) {
        EXPECT_FALSE(o.starts_with("tests/")) << o;
        EXPECT_EQ(o.find("_test"), std::string::npos) << o;
    }
    for (const char* program :
         {"brelk/CMakeFiles/brelk.dir/main.cpp.o", "texlook/CMakeFiles/texlook.dir/main.cpp.o",
          "companions/pullfile/CMakeFiles/pullfile.dir/main.cpp.o",
          "tools/mkdemo/CMakeFiles/mkdemo.dir/main.cpp.o",
          "tools/darkgame/CMakeFiles/darkgame.dir/main.cpp.o"})
        EXPECT_TRUE(objects.contains(program)) << program << "\n" << log;
}

}  // namespace
