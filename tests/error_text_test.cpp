// SPDX-License-Identifier: MIT
// The program's error texts are the C library's own.
#include "platform.hpp"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Every number the kernel can give: a number that the C library names and the table lacks
// would show as "Unknown error".
TEST(ErrorText, IsTheCLibrarysTextForEveryErrorNumber) {
    constexpr int highest_error = 4095;
    for (int error = 1; error <= highest_error; ++error) {
        SCOPED_TRACE(error);
        const std::string_view text = error_text(error);
        EXPECT_EQ(text.empty() ? "Unknown error " + std::to_string(error) : std::string(text),
                  std::strerror(error));
    }
}

TEST(ErrorText, IsEmptyOutsideTheErrorNumbers) {
    for (const int error : {0, -1, -5, 4096, 1 << 30}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(error_text(error), "");
    }
}

}  // namespace
