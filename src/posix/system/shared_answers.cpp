// SPDX-License-Identifier: MIT
// The questions of system.hpp that every system layer answers alike, from the raw calls that
// each layer gives (raw_calls.hpp); the turn, answered alike too, is turn.cpp's.
#include "system/line_ends.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cstddef>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace sys {

// One device number, or both the calling process's controlling terminal, which /dev/tty names
// with a number of its own.
bool same_terminal(int a, int b) noexcept {
    struct stat status_a {};
    struct stat status_b {};
    if (fstat(a, status_a) != 0 || fstat(b, status_b) != 0 || !S_ISCHR(status_a.st_mode) ||
        !S_ISCHR(status_b.st_mode)) {
        return false;
    }
    return status_a.st_rdev == status_b.st_rdev ||
           (is_controlling_terminal(a) && is_controlling_terminal(b));
}

bool carries_datagrams(int fd) noexcept {
    const int type = socket_type(fd);
    return type == SOCK_DGRAM || type == SOCK_SEQPACKET;
}

// The peer has shut down and nothing is queued past the bytes held: every system that a layer is
// for counts what a socket holds with FIONREAD, though POSIX does not name it. Linux counts all
// of a sequenced-packet socket's datagrams, but only the next of a datagram socket's.
bool datagrams_ended(int fd, std::size_t held) noexcept {
    const short shut_down = peer_shut_down_event();
    const int events = events_now(fd, static_cast<short>(POLLIN | shut_down));
    if (events <= 0 || (events & shut_down) == 0) {
        return false;
    }
    const int queued = queued_bytes(fd);
    return queued >= 0 && static_cast<std::size_t>(queued) <= held;
}

// POLLHUP, where it is all there is, says only that both ways are shut.
bool tells_datagrams_end() noexcept {
    return peer_shut_down_event() != POLLHUP;
}

int terminal_line_ends(int fd, line_ends& ends) noexcept {
    terminal_modes modes{};
    if (const int error = read_terminal_modes(fd, modes); error < 0) {
        return error;
    }
    ends = line_ends_of(modes.canonical, modes.extended, modes.eol, modes.eol2, modes.disabled);
    return 0;
}

}  // namespace sys
