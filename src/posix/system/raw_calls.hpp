// SPDX-License-Identifier: MIT
// The raw calls that a system layer gives beside system.hpp's, from which shared_answers.cpp and
// turn.cpp answer the questions that every layer asks alike. Each gives what the call gives, or
// minus the error number.
#pragma once

#include <array>
#include <cstddef>
#include <fcntl.h>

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

// The calls by which a run takes its turn (turn.cpp says how), each waiting where it locks
// and `wait` says so:
// a new descriptor of `fd`'s pipe, opened for reading by a description of the run's own;
[[nodiscard]] int open_own_description(int fd) noexcept;
// the exclusive lock of `fd`'s open file description (flock(2));
[[nodiscard]] int lock_description(int fd, bool wait) noexcept;
// a lock of `type` (F_WRLCK, F_UNLCK) of the one byte of `fd` at `turn_byte`, owned by the
// process (fcntl(2)); a lock of just that byte is a run's turn, and a lock of any other range in
// its way is another program's;
constexpr long turn_byte = 0x7fff'fff0;
[[nodiscard]] int lock_record(int fd, short type, bool wait) noexcept;
inline struct flock turn_lock(short type) noexcept {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = turn_byte;
    lock.l_len = 1;
    return lock;
}
// the lock, of another process, that keeps a write lock of that byte from `fd` (F_GETLK):
// its type (F_UNLCK where there is none now) and its range.
struct record_lock {
    short type;
    long start;
    long length;
};
[[nodiscard]] int lock_in_the_way(int fd, record_lock& found) noexcept;
// a file opened read-only by its path, to read what the system says of its locks and processes;
[[nodiscard]] int open_for_reading(const char* path) noexcept;
// the process that started this one (getppid(2)).
[[nodiscard]] int parent_process() noexcept;
// a socket's peek offset (-1 where it has none), and setting it.
[[nodiscard]] int peek_offset(int fd) noexcept;
[[nodiscard]] int set_peek_offset(int fd, int offset) noexcept;

// A path of /proc made of `before`, a number that is not negative and `after`, ended by a zero
// byte: "/proc/self/fd/N", by which Linux opens a pipe afresh, or "/proc/N/exe", the program
// that process N runs.
using proc_path = std::array<char, 32>;
template <std::size_t before_size, std::size_t after_size>
constexpr proc_path path_in_proc(const char (&before)[before_size], int number,
                                 const char (&after)[after_size]) noexcept {
    proc_path path{};
    std::size_t end = 0;
    for (std::size_t i = 0; i + 1 < before_size; ++i) {
        path[end++] = before[i];
    }
    std::array<char, 10> digits{};  // an int has at most ten
    std::size_t count = 0;
    for (int rest = number; count == 0 || rest != 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count != 0) {
        path[end++] = digits[--count];
    }
    for (std::size_t i = 0; i + 1 < after_size; ++i) {
        path[end++] = after[i];
    }
    return path;
}

// The entry of descriptor `fd`; a negative `fd` has none and gives an empty path.
constexpr proc_path path_of_description(int fd) noexcept {
    return fd < 0 ? proc_path{} : path_in_proc("/proc/self/fd/", fd, "");
}

}  // namespace sys
