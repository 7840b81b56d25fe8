// SPDX-License-Identifier: MIT
// The system's text for an error number, for the program's messages.
#pragma once

#include <array>
#include <string_view>

// Where a system that composes its texts on demand writes one: room for the longest.
using error_text_room = std::array<char, 512>;

// The system's text for an error number: the C library's for every number where it is linked;
// without it, the same texts compiled in for every number that Linux defines; on Windows,
// FormatMessage's, without its line break and final full stop. The empty text for a number
// that has none, which Linux's C library calls "Unknown error" and the number. The text may lie
// in `room`.
[[nodiscard]] std::string_view error_text(int error, error_text_room& room) noexcept;
