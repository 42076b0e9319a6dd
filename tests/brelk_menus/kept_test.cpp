// The level tests' scratch files are never kept in the backup; what the
// direct test replaces in the game's directory is, under its drive letter.
#include <gtest/gtest.h>

#include "tests/brelk_menus/fixture.hpp"
#include "tests/support/kept.hpp"

namespace menus_test {
namespace {

TEST(KeptByLevelTests, ThePackedTestKeepsNothingAndTheDirectOneKeepsWhatItReplaces) {
    for (const char* method : {"1", "0"}) {
        SCOPED_TRACE(method);
        Brelk b;
        b.write_ini(std::string("[BRELK-TESTMETHOD]\r\nTEST_AS_GOB=") + method + "\r\n");
        test::write_file(b.brelk() / "brqplus" / "EXTRA.TXT", "first");
        test::write_file(b.brelk() / "brqtest" / "STALE.TXT", "left from before");
        ASSERT_EQ(b.run("l c {Enter} T {Esc} {Esc}").exit_code, 0);
        // Again with a change: every file of the test is made anew.
        test::write_file(b.brelk() / "brqplus" / "EXTRA.TXT", "second");
        test::RunResult r = b.run("l c {Enter} T {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const fs::path backup = b.brelk() / "backup";
        if (std::string(method) == "1") {
            // brqtest, testlevl.gob here and in the game's directory.
            EXPECT_EQ(test::kept_paths(backup), std::multiset<std::string>{});
        } else {
            EXPECT_EQ(test::kept_paths(backup), std::multiset<std::string>{"C/DARK/EXTRA.TXT"});
            EXPECT_EQ(test::kept_versions(backup, "C/DARK/EXTRA.TXT"),
                      std::vector<std::string>{"first"});
        }
    }
}

}  // namespace
}  // namespace menus_test
