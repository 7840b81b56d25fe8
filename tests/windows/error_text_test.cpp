// SPDX-License-Identifier: MIT
// The program's error texts on Windows are the system's own, ended as the program's messages end.
#include "platform.hpp"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

std::string system_message(DWORD error) {
    std::string text(1024, '\0');
    const DWORD size =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    text.resize(size);
    return text;
}

// Every code the system has a text for, the first of the private ones included: the text is the
// system's, cut only at its end.
TEST(WindowsErrorText, KeepsAllOfEveryTextButItsEnd) {
    constexpr int highest_system_error = 16'000;
    for (int error = 1; error <= highest_system_error; ++error) {
        const std::string_view text = error_text(error);
        const std::string message = system_message(static_cast<DWORD>(error));
        if (message.empty()) {
            EXPECT_EQ(text, "") << error;
            continue;
        }
        EXPECT_FALSE(text.empty()) << error << ": " << message;
        EXPECT_TRUE(message.starts_with(text)) << error << ": " << message;
        EXPECT_EQ(message.substr(text.size()).find_first_not_of(". \r\n"), std::string::npos)
            << error << ": " << message;
    }
}

TEST(WindowsErrorText, IsEmptyWhereTheSystemHasNoText) {
    for (const int error : {0, -1, -5, 0x2000'0001}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(error_text(error), "");
    }
}

}  // namespace
