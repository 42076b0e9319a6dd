// Running the built TEXIN (and TEXOUT) in a temporary directory.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/support.hpp"
#include "tests/texture/bm_files.hpp"

namespace texin_test {

inline const std::string kBanner = "\n\nTEXIN v 1.00 ";

// Runs a built program with args in dir (see test::run_in).
inline test::RunResult run_in(const test::TempDir& dir, const std::string& program,
                              const std::vector<std::string>& args, const std::string& keys = "") {
    return test::run_in(dir.path(), program, args, keys);
}

inline test::RunResult texin(const test::TempDir& dir, const std::vector<std::string>& args,
                             const std::string& keys = "") {
    return run_in(dir, "texin", args, keys);
}

// A BMP colour table that is the palette times 4, for `count` entries.
inline std::vector<bmtest::Rgb> table_of(const bmtest::Bytes& pal, int count = 256) {
    std::vector<bmtest::Rgb> t;
    for (int i = 0; i < count; ++i)
        t.push_back({pal[3 * i] * 4, pal[3 * i + 1] * 4, pal[3 * i + 2] * 4});
    return t;
}

// Distinct colours within 0 to 63 at every index.
inline bmtest::Bytes distinct_palette() {
    return bmtest::palette([](int i) { return std::tuple{i % 64, i / 64 * 16 + 3, (i * 5) % 64}; });
}

}  // namespace texin_test
