// Running the companion programs in a directory, and their output read as
// lines and words.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"

namespace gobtest {

using test::lines;

inline std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline test::RunResult tool(const std::string& name, std::vector<std::string> args,
                            const test::fs::path& cwd) {
    args.insert(args.begin(), test::program(name).string());
    return test::run(args, {.cwd = cwd});
}

}  // namespace gobtest
