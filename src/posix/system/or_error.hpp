// SPDX-License-Identifier: MIT
// The C library's way of failing, in the seam's words.
#pragma once

#include <cerrno>

// `result`, or minus errno where the C library call failed (gave a negative result).
template <typename Result>
[[nodiscard]] Result or_error(Result result) noexcept {
    return result < 0 ? static_cast<Result>(-errno) : result;
}
