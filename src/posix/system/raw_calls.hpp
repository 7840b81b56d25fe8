// SPDX-License-Identifier: MIT
// The raw calls that a system layer gives beside system.hpp's, from which questions.cpp answers
// the questions that every layer asks alike. Each gives what the call gives, or minus the error
// number.
#pragma once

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

}  // namespace sys
