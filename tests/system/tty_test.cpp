// A program started through the interpreter gets the terminal as the user
// had it, with line input and echo, and the raw keys come back after it.
#include <gtest/gtest.h>

#include "tests/keyboard/pty.hpp"

namespace {

TEST(Terminal, GivenBackToAProgramAndTakenAgainAfterIt) {
    test::PtyProgram probe({TTYSYS_PATH, "head -n 1"});
    ASSERT_TRUE(probe.wait_for("raw"));
    // While head runs, the terminal is in the mode the user had.
    EXPECT_TRUE(probe.wait_for_initial_mode());
    probe.type("a line\n");
    ASSERT_TRUE(probe.wait_for("back 0"));
    EXPECT_FALSE(test::same_mode(probe.mode(), probe.initial_mode()));  // raw again
    probe.type("z");
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_TRUE(test::same_mode(probe.mode(), probe.initial_mode()));
}

}  // namespace
