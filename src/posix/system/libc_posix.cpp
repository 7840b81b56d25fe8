// SPDX-License-Identifier: MIT
// Pipes where the system offers only what POSIX.1-2008 defines (macOS, the BSDs): nothing
// copies a pipe's bytes without consuming them, so the reader reads a pipe a byte at a time.
// A datagram socket's end is told by what POSIX gives, less than Linux does. A socket takes
// turns by a record lock; a pipe cannot (a fresh description of it would need /proc, and a
// lock of the description that POSIX does not define), so runs that share one do not.
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <poll.h>

namespace sys {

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
