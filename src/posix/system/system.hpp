// SPDX-License-Identifier: MIT
// What the program asks of the system, one question a call, behind one interface: answered
// through the C library, by system calls made directly, or by the fuzzer's simulated system,
// each giving the calls of its own, and shared_answers.cpp and turn.cpp the rest from its raw
// calls (raw_calls.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

// Each call gives what the system call gives, or minus the error number when it fails:
// nothing is left in a global errno.
namespace sys {

[[nodiscard]] ssize_t read(int fd, void* buffer, std::size_t size) noexcept;
// Reads at `offset` of a file without moving its offset (pread(2)).
[[nodiscard]] ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset) noexcept;
[[nodiscard]] ssize_t write(int fd, const void* data, std::size_t size) noexcept;
// Looks at the bytes waiting in a stream socket without consuming them.
[[nodiscard]] ssize_t peek(int fd, void* buffer, std::size_t size) noexcept;
// Looks at the next datagram without consuming it; gives its size, or more than `size` where
// it does not fit (only `size` bytes of it are then in `buffer`).
[[nodiscard]] ssize_t peek_datagram(int fd, void* buffer, std::size_t size) noexcept;
// The most datagrams that one consume_datagrams takes.
constexpr std::size_t most_datagrams_at_once = 256;
// Consumes the datagrams at the front of the socket, one into each of `into` in turn, and sets
// each one's length in `lengths`, more than its buffer where it did not fit; gives how many it
// consumed, or minus the error number where none was. The Linux layers take as many as are
// queued, up to `into.size()`, in one call that does not wait (recvmmsg(2), MSG_DONTWAIT), so
// that no kill lands between two of them in the program; the kernel may still end the call
// early for a kill (doc/design.md). By POSIX alone a call takes one.
[[nodiscard]] ssize_t consume_datagrams(int fd, std::span<iovec> into,
                                        std::span<std::size_t> lengths) noexcept;
[[nodiscard]] off_t lseek(int fd, off_t offset, int whence) noexcept;
[[nodiscard]] int fstat(int fd, struct stat& status) noexcept;
[[nodiscard]] bool is_terminal(int fd) noexcept;
// Whether `a` and `b` are one terminal, whatever paths they were opened by.
[[nodiscard]] bool same_terminal(int a, int b) noexcept;
// A socket whose bytes come as datagrams (SOCK_DGRAM, SOCK_SEQPACKET), each read giving one.
[[nodiscard]] bool carries_datagrams(int fd) noexcept;
// Whether a datagram socket's peer has shut down with nothing left past the first `held` bytes
// but empty datagrams: a look there that finds no bytes is then the end of the input, not an
// empty datagram. Where the system counts only the next datagram's bytes (SOCK_DGRAM), any end
// past held bytes is taken for the end.
[[nodiscard]] bool datagrams_ended(int fd, std::size_t held) noexcept;
// Whether datagrams_ended tells every end: where it cannot (a socket shut down for reading, or
// by a writer that keeps its end open), such an end looks like empty datagrams without end.
[[nodiscard]] bool tells_datagrams_end() noexcept;

// The bytes that end a line at a terminal, by its settings; unused places repeat the line feed.
using line_ends = std::array<char, 3>;
[[nodiscard]] int terminal_line_ends(int fd, line_ends& ends) noexcept;

int close(int fd) noexcept;

// What copies a pipe's bytes without consuming them, where the layer copies pipes; a layer that
// asks only what POSIX defines (DATE_POSIX_ONLY) has none of it, and the reader reads a pipe a
// byte at a time. Copies up to `size` bytes from pipe `in` into pipe `out`, leaving them in `in`:
[[nodiscard]] ssize_t tee(int in, int out, std::size_t size) noexcept;
// opens a pipe whose ends close on exec, read end first, to copy into;
[[nodiscard]] int pipe(std::array<int, 2>& ends) noexcept;
// raises the soft limit on open descriptors to the hard limit, for that pipe;
[[nodiscard]] int lift_descriptor_limit() noexcept;
// makes pipe `copy` (empty) as large as pipe `input` (F_SETPIPE_SZ), where it is not;
[[nodiscard]] int match_pipe_size(int copy, int input) noexcept;
// whether pipe `write_end` can take no more, as its writer would find it.
[[nodiscard]] bool is_full(int write_end) noexcept;

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT); minus the error number on failure.
[[nodiscard]] int wait_for(int fd, short events) noexcept;
// A watch on pipe or socket `fd` that wakes at each write to it, even while it holds bytes
// already (an edge-triggered epoll(7) on Linux): a descriptor to close, or minus the error
// number where the system has none (-ENOSYS by POSIX alone).
[[nodiscard]] int watch_for_more(int fd) noexcept;
// Waits on a watch until bytes arrive or the writer has gone, for at most `milliseconds` (-1:
// without end); 1 when it has gone (the input holds all it ever will), 0 when bytes may have
// arrived, -ETIMEDOUT when the time ran out, or minus the error number.
[[nodiscard]] int wait_for_more(int watch, int milliseconds) noexcept;

// A run's turn at an input that other runs of the program may share: while one run holds it, no
// other run that asks for it looks at or consumes the input. The system gives it up when the
// holder dies.
struct turn {
    int lock = -1;         // a descriptor of the run's own that holds it, where one is needed
    int peek_offset = -1;  // a socket's peek offset, switched off while the turn is held
    bool held = false;
    bool stepped = false;  // the run set the socket's peek offset, to step past datagrams
};
// Waits for the turn at `fd`, a pipe, FIFO or socket by `type` (S_IFIFO, S_IFSOCK); 0, or minus
// the error number where no turn can be had, and `taken` is then not held.
[[nodiscard]] int take_turn(int fd, mode_t type, turn& taken) noexcept;
// During a turn at a datagram socket, makes each peek_datagram give the datagram after the last
// one peeked, starting past the first `held` bytes (SO_PEEK_OFF), so that the datagrams looked
// at stay queued; the turn's end puts the offset back. 0, or minus the error number where the
// socket has no such offset: the datagrams are then looked at one at a time.
[[nodiscard]] int step_past_datagrams(int fd, turn& held_turn, std::size_t held) noexcept;
// Gives up a turn that `take_turn` gave, putting back what it changed, after the run consumed
// `consumed` bytes; one not held is nothing.
void give_turn(int fd, const turn& taken, std::size_t consumed) noexcept;

}  // namespace sys
