// The shape of the source tree: host headers only inside platform/, no
// program's folder included by another program, and BRELK's own files
// layered without a circle (the main menu over the sub-menus, the sub-menus
// over the frame). Each rule is checked on the tree and, once, on a small
// tree that breaks it, so that a checker that finds nothing fails too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;  // relative to the tree's root, with '/'
    int line = 0;
    std::string header;
    bool system = false;  // <...>, else "..."
};

bool is_source(const fs::path& p) {
    static const std::set<std::string> kEndings = {".cpp", ".hpp", ".h", ".c", ".inc"};
    return kEndings.count(p.extension().string()) != 0;
}

// Not product code: the tests, benchmarks and fuzz targets, the maker of
// workspaces, the documents; build trees and hidden folders anywhere.
bool outside_product(const std::string& rel, const fs::path& dir) {
    static const std::set<std::string> kTop = {"tests", "bench", "fuzz", "docs", "demo"};
    const std::string top = rel.substr(0, rel.find('/'));
    if (kTop.count(top) || top.rfind("build", 0) == 0 || top[0] == '.') return true;
    if (rel == "tools/mkdemo") return true;
    return fs::exists(dir / "CMakeCache.txt");
}

// The header an #include line names, and whether in <...>; nothing for
// another line.
std::optional<std::pair<std::string, bool>> included(std::string_view line) {
    auto skip_blanks = [&] {
        while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (line.empty() || line[0] != '#') return std::nullopt;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with("include")) return std::nullopt;
    line.remove_prefix(7);
    skip_blanks();
    if (line.empty() || (line[0] != '<' && line[0] != '"')) return std::nullopt;
    const bool system = line[0] == '<';
    const std::size_t end = line.find(system ? '>' : '"', 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(line.substr(1, end - 1)), system};
}

// Every #include of the product's sources below root, platform/ included.
std::vector<Include> product_includes(const fs::path& root) {
    std::vector<Include> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            if (outside_product(rel, it->path())) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !is_source(it->path())) continue;
        std::ifstream in(it->path());
        std::string text;
        for (int n = 1; std::getline(in, text); ++n)
            if (auto inc = included(text)) found.push_back({rel, n, inc->first, inc->second});
    }
    std::sort(found.begin(), found.end(), [](const Include& a, const Include& b) {
        return a.file < b.file || (a.file == b.file && a.line < b.line);
    });
    return found;
}

std::string folder_of(const std::string& rel) {
    return rel.substr(0, rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/'));
}

// The host's own headers: <unistd.h>, <fcntl.h>, <sys/...>, <dirent.h>,
// <SDL...>.
bool host_header(std::string_view h) {
    return h == "unistd.h" || h == "fcntl.h" || h == "dirent.h" || h.starts_with("sys/") ||
           h.starts_with("SDL");
}

// Host headers named where platform/ is not: "file:line <header>" each.
std::vector<std::string> host_door_breaches(const fs::path& root) {
    std::vector<std::string> breaches;
    for (const Include& inc : product_includes(root)) {
        if (!inc.system || inc.file.rfind("platform/", 0) == 0) continue;
        if (host_header(inc.header))
            breaches.push_back(inc.file + ":" + std::to_string(inc.line) + " <" + inc.header + ">");
    }
    return breaches;
}

// The folders of the programs: each holds a main.cpp.
std::set<std::string> program_folders(const fs::path& root) {
    std::set<std::string> programs;
    for (const Include& inc : product_includes(root)) programs.insert(folder_of(inc.file));
    std::erase_if(programs,
                  [&](const std::string& f) { return !fs::exists(root / f / "main.cpp"); });
    return programs;
}

// Includes of a program's folder from another folder: "file:line header".
std::vector<std::string> foreign_program_includes(const fs::path& root) {
    const std::set<std::string> programs = program_folders(root);
    std::vector<std::string> found;
    for (const Include& inc : product_includes(root)) {
        if (inc.system) continue;
        const std::string target = folder_of(inc.header);
        if (programs.count(target) && target != folder_of(inc.file))
            found.push_back(inc.file + ":" + std::to_string(inc.line) + " " + inc.header);
    }
    return found;
}

// BRELK's units (a .cpp with its .hpp, by their stem) and the units each
// includes.
std::map<std::string, std::set<std::string>> brelk_units(const fs::path& root) {
    std::map<std::string, std::set<std::string>> graph;
    for (const Include& inc : product_includes(root)) {
        if (folder_of(inc.file) != "brelk") continue;
        const std::string unit = fs::path(inc.file).stem().string();
        graph[unit];
        if (!inc.system && folder_of(inc.header) == "brelk") {
            const std::string to = fs::path(inc.header).stem().string();
            if (to != unit) graph[unit].insert(to);
        }
    }
    return graph;
}

// A circle of includes among the units, as "a -> b -> a", or "".
std::string circle(const std::map<std::string, std::set<std::string>>& graph) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<void(const std::string&)> visit = [&](const std::string& u) {
        state[u] = 1;
        path.push_back(u);
        auto it = graph.find(u);
        if (it != graph.end()) {
            for (const std::string& v : it->second) {
                if (!found.empty()) break;
                if (state[v] == 1) {
                    auto from = std::find(path.begin(), path.end(), v);
                    for (; from != path.end(); ++from) found += *from + " -> ";
                    found += v;
                } else if (state[v] == 0) {
                    visit(v);
                }
            }
        }
        path.pop_back();
        state[u] = 2;
    };
    for (const auto& [unit, to] : graph)
        if (found.empty() && state[unit] == 0) visit(unit);
    return found;
}

bool reaches(const std::map<std::string, std::set<std::string>>& graph, const std::string& from,
             const std::string& to) {
    std::set<std::string> seen;
    std::vector<std::string> todo = {from};
    while (!todo.empty()) {
        std::string u = todo.back();
        todo.pop_back();
        if (!seen.insert(u).second) continue;
        auto it = graph.find(u);
        if (it == graph.end()) continue;
        for (const std::string& v : it->second) {
            if (v == to) return true;
            todo.push_back(v);
        }
    }
    return false;
}

const fs::path kRoot = BRELK_SOURCE_DIR;

// A small tree of product folders, each file's text given.
void plant(const fs::path& root, const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) {
        fs::create_directories((root / name).parent_path());
        test::write_file(root / name, text);
    }
}

TEST(HostDoor, NoProductSourceOutsidePlatformIncludesAHostHeader) {
    EXPECT_EQ(host_door_breaches(kRoot), std::vector<std::string>{});
    // The scan reaches the programs, the modules and the shared headers.
    auto includes = product_includes(kRoot);
    for (const char* file :
         {"brelk/brqinit.cpp", "companions/pullfile/main.cpp", "companions/args.hpp",
          "dark/directory.cpp", "tools/darkgame/main.cpp"})
        EXPECT_TRUE(std::any_of(includes.begin(), includes.end(), [&](const Include& i) {
            return i.file == file;
        })) << file;
}

TEST(HostDoor, ARawHeaderInAProductFolderIsFoundAndPlatformTestsAndTheWorkspaceToolAreNot) {
    test::TempDir dir;
    plant(dir.path(), {{"brelk/menu.cpp", "#include <cstdio>\n  #  include <unistd.h>\n"},
                       {"viewer/v.hpp", "#include <SDL2/SDL.h>\n"},
                       {"companions/x/main.cpp", "#include <sys/stat.h>\n#include \"fcntl.h\"\n"},
                       {"level/l.cpp", "#include <dirent.h>\n#include <fcntl.h>\n"},
                       {"platform/dos/files.cpp", "#include <unistd.h>\n"},
                       {"tests/t.cpp", "#include <unistd.h>\n"},
                       {"fuzz/f.cpp", "#include <unistd.h>\n"},
                       {"bench/b.cpp", "#include <sys/wait.h>\n"},
                       {"tools/mkdemo/m.cpp", "#include <unistd.h>\n"},
                       {"build-x/CMakeCache.txt", ""},
                       {"build-x/gen.cpp", "#include <unistd.h>\n"}});
    EXPECT_EQ(
        host_door_breaches(dir.path()),
        (std::vector<std::string>{
            "brelk/menu.cpp:2 <unistd.h>", "companions/x/main.cpp:1 <sys/stat.h>",
            "level/l.cpp:1 <dirent.h>", "level/l.cpp:2 <fcntl.h>", "viewer/v.hpp:1 <SDL2/SDL.h>"}));
}

TEST(Layers, NoProgramFolderIsIncludedByAnotherFolder) {
    const auto programs = program_folders(kRoot);
    for (const char* p : {"brelk", "texlook", "texin", "texout", "pilotfix", "companions/levmap",
                          "companions/sprlook", "companions/vocplay"})
        EXPECT_TRUE(programs.count(p)) << p;
    for (const char* m : {"viewer", "sound", "dark", "toolkit", "platform/dos", "companions"})
        EXPECT_FALSE(programs.count(m)) << m;
    EXPECT_EQ(foreign_program_includes(kRoot), std::vector<std::string>{});

    test::TempDir dir;
    plant(dir.path(), {{"texlook/main.cpp", "#include \"texlook/viewer.hpp\"\n"},
                       {"texlook/viewer.hpp", ""},
                       {"companions/args.hpp", ""},
                       {"companions/sprlook/main.cpp",
                        "#include \"companions/args.hpp\"\n#include \"texlook/viewer.hpp\"\n"},
                       {"viewer/cell.cpp", "#include \"companions/sprlook/main.cpp\"\n"}});
    EXPECT_EQ(foreign_program_includes(dir.path()),
              (std::vector<std::string>{"companions/sprlook/main.cpp:2 texlook/viewer.hpp",
                                        "viewer/cell.cpp:1 companions/sprlook/main.cpp"}));
}

TEST(Layers, BrelksUnitsIncludeEachOtherWithoutACircle) {
    const auto graph = brelk_units(kRoot);
    EXPECT_EQ(circle(graph), "");
    // The main menu includes the sub-menus, the sub-menus the frame, and the
    // frame neither of them.
    for (const char* menu : {"brqgob", "brqlevl", "brqtext", "brqview"}) {
        EXPECT_TRUE(reaches(graph, "brelk", menu)) << menu;
        EXPECT_TRUE(reaches(graph, menu, "frame")) << menu;
        EXPECT_FALSE(reaches(graph, "frame", menu)) << menu;
    }
    EXPECT_FALSE(reaches(graph, "frame", "brelk"));

    test::TempDir dir;
    plant(dir.path(),
          {{"brelk/brelk.cpp", "#include \"brelk/brelk.hpp\"\n#include \"brelk/menu.hpp\"\n"},
           {"brelk/menu.cpp", "#include \"brelk/frame.hpp\"\n"},
           {"brelk/frame.hpp", "#include \"brelk/state.hpp\"\n"},
           {"brelk/frame.cpp", "#include \"brelk/brelk.hpp\"\n"}});
    EXPECT_EQ(circle(brelk_units(dir.path())), "brelk -> menu -> frame -> brelk");
}

}  // namespace
