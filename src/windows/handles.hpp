// SPDX-License-Identifier: MIT
// The standard streams' handles on Windows, and what the Windows files ask of them.
#pragma once

#include "standard_streams.hpp"

#include <cstddef>
#include <cstdint>
#include <windows.h>

namespace windows {

// The standard streams are the process's own handles, whatever the C runtime made of them; the
// program writes to no other.
inline HANDLE handle_of(int fd) noexcept {
    switch (fd) {
        case standard_input:
            return GetStdHandle(STD_INPUT_HANDLE);
        case standard_output:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case standard_error:
            return GetStdHandle(STD_ERROR_HANDLE);
        default:
            return INVALID_HANDLE_VALUE;
    }
}

inline bool is_console(HANDLE handle) noexcept {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Minus the error code of the call that just failed, as the program's errors are carried.
inline std::ptrdiff_t failure() noexcept {
    return -static_cast<std::ptrdiff_t>(GetLastError());
}

}  // namespace windows
