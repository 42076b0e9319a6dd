// A temporary directory in which command lines are run through dos::system
// by the test program, and copies of that program that stand in for the
// programs the lines start.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace systest {

namespace fs = std::filesystem;

inline fs::path sysrun() {
    return SYSRUN_PATH;
}

// A program at `path` that reports how it was started (see sysrun.cpp).
inline void add_probe(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(sysrun(), path, fs::copy_options::overwrite_existing);
}

inline void make_executable(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

struct Sandbox {
    test::TempDir tmp;
    const fs::path& root() const { return tmp.path(); }
    fs::path operator/(const std::string& name) const { return tmp / name; }

    // Runs the lines one after another in one process, in `cwd` (default:
    // the sandbox). `program` is the interpreter to run, for tests that
    // need it in a directory of their own.
    test::RunResult run(const std::vector<std::string>& lines, test::RunOptions options = {},
                        const fs::path& program = {}) const {
        std::vector<std::string> argv = {program.empty() ? sysrun().string() : program.string()};
        argv.insert(argv.end(), lines.begin(), lines.end());
        if (options.cwd.empty()) options.cwd = root();
        if (!options.env.count("BRELK_COMMAND_LOG"))
            options.env["BRELK_COMMAND_LOG"] = std::nullopt;
        return test::run(argv, options);
    }
};

// The lines a probe printed with the given prefix ("arg ", "cwd ", "exe ").
inline std::vector<std::string> probe_lines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return lines;
}

}  // namespace systest
