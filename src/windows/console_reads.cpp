// SPDX-License-Identifier: MIT
// The console is read one byte at a time, so that nothing past the date's line is taken from
// it: the lines typed after it stay for the next reader.
#include "console_reads.hpp"

#include "handle_reads.hpp"

#include <windows.h>

namespace windows {

namespace {

constexpr char ctrl_z = '\x1a';

// One byte as the console hands it over. Ctrl-C ends a read with no bytes, as the end of the
// input does, but with ERROR_OPERATION_ABORTED: the default handler is ending the process
// meanwhile, and one that ignores Ctrl-C reads on.
std::ptrdiff_t read_typed(HANDLE console, char& typed) noexcept {
    for (;;) {
        SetLastError(NO_ERROR);
        const std::ptrdiff_t got = read_some(console, {&typed, 1});
        if (got != 0 || GetLastError() != ERROR_OPERATION_ABORTED) {
            return got;
        }
    }
}

}  // namespace

bool open_console(HANDLE handle, console_input& console) noexcept {
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0) {
        return false;
    }
    console.edits_lines = (mode & ENABLE_LINE_INPUT) != 0;
    return true;
}

std::ptrdiff_t read_console(HANDLE handle, console_input& console, char& typed) noexcept {
    if (console.ended) {
        return 0;
    }
    std::ptrdiff_t got = read_typed(handle, typed);
    if (got == 1 && typed == '\r' && console.edits_lines) {
        got = read_typed(handle, typed);
    }
    if (got != 1 || typed != ctrl_z) {
        return got;
    }
    console.ended = true;
    if (!console.edits_lines) {
        return 0;
    }
    while (got == 1 && typed != '\n') {
        got = read_typed(handle, typed);
    }
    return got == 1 ? 1 : 0;
}

bool ends_typed_line(const console_input& console, char byte) noexcept {
    return byte == '\n' || (!console.edits_lines && byte == '\r');
}

}  // namespace windows
