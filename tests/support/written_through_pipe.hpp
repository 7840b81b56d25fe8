// SPDX-License-Identifier: MIT
// What a writer under test sends to a file descriptor, read back from the other end of a pipe.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <unistd.h>

// Runs `write` on the write end of a new pipe and gives all that arrived; what it writes must
// fit in the pipe's buffer.
inline std::string written_through_pipe(const std::function<void(int)>& write) {
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        return "(no pipe)";
    }
    write(ends[1]);
    ::close(ends[1]);
    std::string arrived;
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = ::read(ends[0], buffer.data(), buffer.size())) > 0;) {
        arrived.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    return arrived;
}
