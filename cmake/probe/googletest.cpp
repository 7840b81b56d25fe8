// SPDX-License-Identifier: MIT
// Configure's test of the installed GoogleTest: a test of it, built, linked and run as the
// tests are. One built for another C++ library (libstdc++ against libc++) does not link, and
// one that a sanitizer cannot see into does not run.
#include <gtest/gtest.h>
#include <string>

TEST(GoogleTest, RunsATest) {
    EXPECT_EQ(std::string("7/19/") + "14", "7/19/14");
}
