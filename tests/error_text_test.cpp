// SPDX-License-Identifier: MIT
// The program's error texts are the C library's own.
#include "error_text.hpp"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ErrorText, IsTheCLibrarysTextOrNothing) {
    for (int error = -1; error <= 200; ++error) {
        SCOPED_TRACE(error);
        const std::string_view text = error_text(error);
        if (!text.empty()) {
            EXPECT_EQ(text, std::strerror(error));
        }
    }
}

TEST(ErrorText, CoversTheErrorsOfTheStandardStreams) {
    for (const int error : {EBADF, EIO, EISDIR, ENOSPC, EPIPE, EFBIG, EDQUOT, ECONNRESET}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(error_text(error), std::strerror(error));
    }
}

}  // namespace
