// SPDX-License-Identifier: MIT
// The system's text for an error number, for the program's messages.
#pragma once

#include <string_view>

// The C library's text for every error number that Linux defines (elsewhere, for those that
// POSIX.1-2008 defines); the empty text for any other number, which the C library calls
// "Unknown error" and the number.
[[nodiscard]] std::string_view error_text(int error) noexcept;
