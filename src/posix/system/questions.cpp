// SPDX-License-Identifier: MIT
// The questions of system.hpp that every system layer answers alike, from the raw calls that
// each layer gives (raw_calls.hpp).
#include "system/line_ends.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Makes `call` again while a signal interrupts its wait.
template <typename Call>
int uninterrupted(Call call) noexcept {
    int result = 0;
    do {
        result = call();
    } while (result == -EINTR);
    return result;
}

}  // namespace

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

// The peer has shut down and nothing is queued: every system that a layer is for counts what a
// socket holds with FIONREAD, though POSIX does not name it.
bool datagrams_ended(int fd) noexcept {
    const short shut_down = peer_shut_down_event();
    const int events = events_now(fd, static_cast<short>(POLLIN | shut_down));
    return events > 0 && (events & shut_down) != 0 && queued_bytes(fd) == 0;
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

// A lock of the open file description (flock(2)) cannot tell apart runs that inherited one
// description, as runs started from one shell do; a lock of the process (fcntl(2)'s record lock)
// can, but a write lock needs a descriptor open for writing. A socket is: it takes a record lock
// on itself. A pipe's read end is not, and opening the pipe for writing would keep its input from
// ever ending, so a pipe is opened afresh for reading, by a description of the run's own, and
// locked by that description.
int take_turn(int fd, mode_t type, turn& taken) noexcept {
    taken = {};
    if (S_ISSOCK(type)) {
        if (const int locked = uninterrupted([fd] { return lock_record(fd, F_WRLCK); });
            locked < 0) {
            return locked;
        }
        taken.held = true;
        // A peek would start at the offset that another program left, past bytes not consumed.
        if (const int offset = peek_offset(fd); offset >= 0 && set_peek_offset(fd, -1) == 0) {
            taken.peek_offset = offset;
        }
        return 0;
    }
    if (!S_ISFIFO(type)) {
        return -EINVAL;
    }
    const int own = open_own_description(fd);
    if (own < 0) {
        return own;
    }
    if (const int locked = uninterrupted([own] { return lock_description(own); }); locked < 0) {
        close(own);
        return locked;
    }
    taken = {own, -1, true};
    return 0;
}

void give_turn(int fd, const turn& taken) noexcept {
    if (!taken.held) {
        return;
    }
    if (taken.lock >= 0) {
        close(taken.lock);  // the description's lock goes with its last descriptor
        return;
    }
    if (taken.peek_offset >= 0) {
        static_cast<void>(set_peek_offset(fd, taken.peek_offset));
    }
    static_cast<void>(lock_record(fd, F_UNLCK));
}

}  // namespace sys
