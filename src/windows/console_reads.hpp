// SPDX-License-Identifier: MIT
// The console read one byte at a time as the C runtime's text mode reads it, so that the program
// sees the typing as a Windows program that reads text would.
// It includes no windows.h, which declares a global `byte` that the reader's shared headers,
// included after it, would shadow: a handle is a pointer, as windows.h declares HANDLE.
#pragma once

#include <cstddef>

namespace windows {

// How a console hands the typing over, and what of it has been read.
struct console_input {
    bool edits_lines = true;  // ENABLE_LINE_INPUT: the console edits the line, Enter gives "\r\n"
    bool ended = false;       // Ctrl-Z was typed
};

// Whether `handle` is a console; if so, `console` says how it hands the typing over.
[[nodiscard]] bool open_console(void* handle, console_input& console) noexcept;

// One byte typed at `handle`, the console: Enter gives one line feed on a console that edits
// lines. Ctrl-Z ends the input; on a console that edits lines the rest of its line goes with
// it, which its line feed stands for. 1, 0 at the end of the input, or minus the error code.
[[nodiscard]] std::ptrdiff_t read_console(void* handle, console_input& console,
                                          char& typed) noexcept;

// Whether `byte` is Enter: the console's line feed, as text mode reads it; where the console
// hands each key over as it is typed, its carriage return, as on a raw terminal.
[[nodiscard]] bool ends_typed_line(const console_input& console, char byte) noexcept;

}  // namespace windows
