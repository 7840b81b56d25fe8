// SPDX-License-Identifier: MIT
// Pipes where the system offers only what POSIX.1-2008 defines (macOS, the BSDs): nothing
// copies a pipe's bytes without consuming them, so the reader reads a pipe a byte at a time.
// A datagram socket's end is told by what POSIX gives, less than Linux does, and its datagrams
// are consumed one a call. A socket takes turns by a record lock; a pipe cannot (a fresh
// description of it would need /proc, and a lock of the description that POSIX does not
// define), so runs that share one do not.
#include "system/or_error.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace sys {

// POSIX reads one datagram a call: a run killed between the calls of one consume has consumed
// those before.
ssize_t consume_datagrams(int fd, std::span<iovec> into, std::span<std::size_t> lengths) noexcept {
    if (into.empty()) {
        return 0;
    }
    msghdr message{};
    message.msg_iov = into.data();
    message.msg_iovlen = 1;
    const ssize_t got = or_error(::recvmsg(fd, &message, 0));
    if (got < 0) {
        return got;
    }
    // A datagram cut short is longer than the buffer, by how much POSIX does not say.
    const bool cut = (message.msg_flags & MSG_TRUNC) != 0;
    lengths[0] = cut ? into[0].iov_len + 1 : static_cast<std::size_t>(got);
    return 1;
}

short peer_shut_down_event() noexcept {
    return POLLHUP;
}

// Nothing that POSIX defines wakes a reader at bytes past those already queued: the reader
// consumes what it took and waits at an empty input.
int watch_for_more(int /*fd*/) noexcept {
    return -ENOSYS;
}

int wait_for_more(int /*watch*/, int /*milliseconds*/) noexcept {
    return -ENOSYS;
}

int open_own_description(int /*fd*/) noexcept {
    return -ENOSYS;
}

int lock_description(int /*fd*/, bool /*wait*/) noexcept {
    return -ENOSYS;
}

// POSIX has no peek offset.
int peek_offset(int /*fd*/) noexcept {
    return -1;
}

int set_peek_offset(int /*fd*/, int /*offset*/) noexcept {
    return -ENOPROTOOPT;
}

}  // namespace sys
