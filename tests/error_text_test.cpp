// SPDX-License-Identifier: MIT
// The program's error texts are the C library's own: its strerror where it is linked, and
// without it the same texts compiled in.
#include "platform.hpp"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// What the program writes for a number: its text, or where it has none "Unknown error N".
std::string written_text(int error) {
    const std::string_view text = error_text(error);
    return text.empty() ? "Unknown error " + std::to_string(error) : std::string(text);
}

// Every number the kernel can give: a number that the C library names and the program lacks
// would show as "Unknown error".
TEST(ErrorText, IsTheCLibrarysTextForEveryErrorNumber) {
    constexpr int highest_error = 4095;
    for (int error = 1; error <= highest_error; ++error) {
        SCOPED_TRACE(error);
        EXPECT_EQ(written_text(error), std::strerror(error));
    }
}

// Numbers that no system gives: the compiled-in texts have none; the C library words each.
TEST(ErrorText, OutsideTheErrorNumbers) {
    for (const int error : {0, -1, -5, 4096, 1 << 30}) {
        SCOPED_TRACE(error);
        if constexpr (DATE_OWN_START_UP) {  // which carries Linux's texts compiled in
            EXPECT_EQ(error_text(error), "");
        } else {
            EXPECT_EQ(written_text(error), std::strerror(error));
        }
    }
}

}  // namespace
