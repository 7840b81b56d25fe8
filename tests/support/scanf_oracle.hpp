// SPDX-License-Identifier: MIT
// Holds the scanner against the C library's own formatted read of "%d /%d /%d".
#pragma once

#include <array>
#include <string>
#include <string_view>

// Bytes shown with everything outside printable ASCII escaped, for failure messages.
[[nodiscard]] std::string printable(std::string_view bytes);

// What the C library's "%d /%d /%d" makes of `input`: how many numbers it stores before any
// outside the 32-bit range, their values, the bytes that a complete date takes, and where the
// first number out of range stands (3 when none is).
struct library_scan {
    int stored;
    std::array<int, 3> values;
    int taken;
    int out_of_range_at;
};
[[nodiscard]] library_scan scan_by_the_c_library(std::string_view input);

// Empty when the scanner and sscanf agree on `input`: the same count of numbers stored, the same
// values, the same bytes taken for a complete date, and a refusal exactly where sscanf meets a
// number outside the 32-bit range. Otherwise, both sides' results.
[[nodiscard]] std::string disagreement(std::string_view input);
