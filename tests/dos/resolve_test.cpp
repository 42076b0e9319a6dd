#include <gtest/gtest.h>

#include "platform/dos/dos.hpp"

TEST(Resolve, BackslashesBecomeSeparators) { EXPECT_EQ(dos::resolve("a\\b"), "a/b"); }
