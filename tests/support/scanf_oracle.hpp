// SPDX-License-Identifier: MIT
// Holds the scanner against the C library's own formatted read of "%d /%d /%d".
#pragma once

#include <string>
#include <string_view>

// Bytes shown with everything outside printable ASCII escaped, for failure messages.
[[nodiscard]] std::string printable(std::string_view bytes);

// Empty when the scanner and sscanf agree on `input`: the same count of numbers stored, the same
// values, the same bytes taken for a complete date, and a refusal exactly where sscanf meets a
// number outside the 32-bit range. Otherwise, both sides' results.
[[nodiscard]] std::string disagreement(std::string_view input);
