// SPDX-License-Identifier: MIT
// The system's text for an error number, for the program's messages.
#pragma once

#include <string_view>

// The C library's text for the errors that reading and writing the standard streams can meet;
// the empty text for any other number.
[[nodiscard]] std::string_view error_text(int error) noexcept;
