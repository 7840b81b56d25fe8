// SPDX-License-Identifier: MIT
// Pipes where the system offers only what POSIX.1-2008 defines (macOS, the BSDs): nothing
// copies a pipe's bytes without consuming them, so the reader reads a pipe a byte at a time.
// A datagram socket's end is told by what POSIX gives, less than Linux does. A socket takes
// turns by a record lock; a pipe cannot (a fresh description of it would need /proc, and a
// lock of the description that POSIX does not define), so runs that share one do not.
#include "system/or_error.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sys {

bool has_tee() noexcept {
    return false;
}

ssize_t tee(int /*in*/, int /*out*/, std::size_t /*size*/) noexcept {
    return -ENOSYS;
}

int pipe(std::array<int, 2>& ends) noexcept {
    if (::pipe(ends.data()) != 0) {
        return -errno;
    }
    for (const int end : ends) {
        if (::fcntl(end, F_SETFD, FD_CLOEXEC) != 0) {
            const int error = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            return -error;
        }
    }
    return 0;
}

short peer_shut_down_event() noexcept {
    return POLLHUP;
}

int open_own_description(int /*fd*/) noexcept {
    return -ENOSYS;
}

int lock_description(int /*fd*/) noexcept {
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
