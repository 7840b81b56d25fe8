// SPDX-License-Identifier: MIT
// What a writer under test sends to standard output, read back from the other end of a pipe as
// the C runtime's text mode reads it, each "\r\n" as one line feed.
#pragma once

#include "standard_streams.hpp"

#include <array>
#include <functional>
#include <string>
#include <windows.h>

// Runs `write` on standard output, made for the while the write end of a new pipe, and gives all
// that arrived; what it writes must fit in the pipe's buffer. The program writes to the standard
// streams' handles alone, so the test's own output is set aside meanwhile.
inline std::string written_through_pipe(const std::function<void(int)>& write) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, nullptr, 1 << 16) == 0) {
        return "(no pipe)";
    }
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, write_end);
    write(standard_output);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    CloseHandle(write_end);
    std::string arrived;
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    while (ReadFile(read_end, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) !=
           0) {
        arrived.append(buffer.data(), got);
    }
    CloseHandle(read_end);
    for (std::size_t at = 0; (at = arrived.find("\r\n", at)) != std::string::npos;) {
        arrived.erase(at, 1);
    }
    return arrived;
}
