// SPDX-License-Identifier: MIT
// Pipes where the system offers only what POSIX.1-2008 defines (macOS, the BSDs): nothing
// copies a pipe's bytes without consuming them, so the reader reads a pipe a byte at a time.
// A datagram socket's end is told by what POSIX gives, less than Linux does. A socket takes
// turns by a record lock; a pipe cannot (a fresh description of it would need /proc, and a
// lock of the description that POSIX does not define), so runs that share one do not.
#include "system/libc_record_lock.hpp"
#include "system/or_error.hpp"
#include "system/system.hpp"
#include "system/turns.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct turn_calls {
    static int open_own_description(int /*fd*/) noexcept { return -ENOSYS; }
    static int lock_description(int /*fd*/) noexcept { return -ENOSYS; }
    static int lock_record(int fd, short type) noexcept { return sys::libc_lock_record(fd, type); }
    static int peek_offset(int /*fd*/) noexcept { return -1; }  // POSIX has no peek offset
    static int set_peek_offset(int /*fd*/, int /*offset*/) noexcept { return -ENOPROTOOPT; }
};

}  // namespace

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

// The peer has hung up and nothing is queued: every system that this layer is for counts what a
// socket holds with FIONREAD, though POSIX does not name it.
bool datagrams_ended(int fd) noexcept {
    pollfd ready{fd, POLLIN, 0};
    int queued = 0;
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLHUP) != 0 &&
           ::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0;
}

// POLLHUP says only that both ways are shut.
bool tells_datagrams_end() noexcept {
    return false;
}

int take_turn(int fd, mode_t type, turn& taken) noexcept {
    return take_turn_by<turn_calls>(fd, type, taken);
}

void give_turn(int fd, const turn& taken) noexcept {
    give_turn_by<turn_calls>(fd, taken);
}

}  // namespace sys
