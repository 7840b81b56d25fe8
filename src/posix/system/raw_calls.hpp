// SPDX-License-Identifier: MIT
// The raw calls that a system layer gives beside system.hpp's, from which questions.cpp answers
// the questions that every layer asks alike. Each gives what the call gives, or minus the error
// number.
#pragma once

#include <array>
#include <cstddef>

namespace sys {

// The events that `fd` has at once (poll(2) with no wait), of `events` and those always told.
[[nodiscard]] int events_now(int fd, short events) noexcept;
// The poll(2) event by which a socket's peer is seen to have shut down: POLLRDHUP where Linux
// has it, POLLHUP by POSIX alone.
[[nodiscard]] short peer_shut_down_event() noexcept;
// How many bytes wait in `fd` (FIONREAD).
[[nodiscard]] int queued_bytes(int fd) noexcept;
// A socket's type (SO_TYPE): SOCK_STREAM, SOCK_DGRAM, SOCK_SEQPACKET.
[[nodiscard]] int socket_type(int fd) noexcept;
// Whether `fd` is the calling process's controlling terminal.
[[nodiscard]] bool is_controlling_terminal(int fd) noexcept;

// What a terminal's settings say of its line ends.
struct terminal_modes {
    bool canonical;
    bool extended;
    unsigned char eol;
    unsigned char eol2;
    unsigned char disabled;  // the system's value for a control character switched off
};
[[nodiscard]] int read_terminal_modes(int fd, terminal_modes& modes) noexcept;

// The calls by which a run takes its turn (questions.cpp says how), each waiting where it locks:
// a new descriptor of `fd`'s pipe, opened for reading by a description of the run's own;
[[nodiscard]] int open_own_description(int fd) noexcept;
// the exclusive lock of `fd`'s open file description (flock(2));
[[nodiscard]] int lock_description(int fd) noexcept;
// a lock of `type` (F_WRLCK, F_UNLCK) of the whole of `fd`, owned by the process (fcntl(2));
[[nodiscard]] int lock_record(int fd, short type) noexcept;
// a socket's peek offset (-1 where it has none), and setting it.
[[nodiscard]] int peek_offset(int fd) noexcept;
[[nodiscard]] int set_peek_offset(int fd, int offset) noexcept;

// "/proc/self/fd/N" for descriptor `fd`, ended by a zero byte, by which Linux opens a pipe
// afresh; a negative `fd` has no entry and gives an empty path.
using description_path = std::array<char, 32>;
constexpr description_path path_of_description(int fd) noexcept {
    description_path path{};
    if (fd < 0) {
        return path;
    }
    constexpr std::array<char, 15> folder{"/proc/self/fd/"};
    std::size_t end = 0;
    for (; folder[end] != '\0'; ++end) {
        path[end] = folder[end];
    }
    std::array<char, 10> digits{};  // an int has at most ten
    std::size_t count = 0;
    for (int rest = fd; count == 0 || rest != 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count != 0) {
        path[end++] = digits[--count];
    }
    return path;
}

}  // namespace sys
