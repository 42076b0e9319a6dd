// The sample's levels (LEV, O and INF of each), made by mkdemo and taken out
// of its dark.gob by pullfile, once per test program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.hpp"

namespace level_test {

inline const std::vector<std::string> kSampleLevels = {"HANGAR", "CANYON", "VAULT"};

// The directory holding NAME.LEV, NAME.O and NAME.INF of every sample level.
inline const test::fs::path& sample_levels() {
    static test::TempDir dir;
    static const bool made_once = [](const test::TempDir* d) {
        const auto made = test::run({test::program("mkdemo").string(), (*d / "demo").string()});
        EXPECT_EQ(made.exit_code, 0) << made.err;
        std::vector<std::string> argv = {test::program("pullfile").string(),
                                         (*d / "demo" / "c" / "dark" / "dark.gob").string()};
        for (const auto& n : kSampleLevels)
            for (const char* ext : {".LEV", ".O", ".INF"}) argv.push_back(n + ext);
        const auto pulled = test::run(argv, {.cwd = d->path()});
        EXPECT_EQ(pulled.exit_code, 0) << pulled.out << pulled.err;
        return true;
    }(&dir);
    (void)made_once;
    return dir.path();
}

}  // namespace level_test
