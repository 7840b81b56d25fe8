// SPDX-License-Identifier: MIT
// What a writer under test sends to a C runtime descriptor, read back from the other end of a
// pipe as the C runtime's text mode reads it, each "\r\n" as one line feed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <io.h>
#include <string>
#include <windows.h>

// Runs `write` on a descriptor for the write end of a new pipe and gives all that arrived; what
// it writes must fit in the pipe's buffer.
inline std::string written_through_pipe(const std::function<void(int)>& write) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, nullptr, 1 << 16) == 0) {
        return "(no pipe)";
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(write_end), 0);
    write(fd);
    _close(fd);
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
