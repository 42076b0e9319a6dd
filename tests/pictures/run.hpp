// Running the picture converters in a temporary directory, and the PAL
// palettes they are given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace pictures_test {

using Bytes = std::vector<std::uint8_t>;

inline const char* const kPython = "/usr/bin/python3";
inline const char* const kConvert = "/usr/bin/convert";

inline test::RunResult run_in(const test::TempDir& dir, const std::string& program,
                              const std::vector<std::string>& args) {
    return test::run_in(dir.path(), program, args);
}

// Runs python3 with a script given as text and its arguments.
inline test::RunResult python(const std::string& script, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {kPython, "-c", script});
    return test::run(args);
}

// A PAL of 6-bit components from a function of the index.
template <typename F>
Bytes pal_of(F&& f) {
    Bytes p;
    for (int i = 0; i < 256; ++i) {
        const auto [r, g, b] = f(i);
        p.push_back(static_cast<std::uint8_t>(r));
        p.push_back(static_cast<std::uint8_t>(g));
        p.push_back(static_cast<std::uint8_t>(b));
    }
    return p;
}

}  // namespace pictures_test
