// SPDX-License-Identifier: MIT
// Pipes through the C library on Linux: their bytes are copied with tee(2), into a pipe opened
// with both ends closed on exec at once. Linux also tells a socket's peer's end apart from an
// empty datagram, opens a pipe afresh by its /proc entry and has a peek offset for sockets.
#include "system/libc_record_lock.hpp"
#include "system/or_error.hpp"
#include "system/system.hpp"
#include "system/turns.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct turn_calls {
    static int open_own_description(int fd) noexcept {
        return or_error(
            ::open(sys::path_of_description(fd).data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    static int lock_description(int fd) noexcept { return or_error(::flock(fd, LOCK_EX)); }
    static int lock_record(int fd, short type) noexcept { return sys::libc_lock_record(fd, type); }
    static int peek_offset(int fd) noexcept {
        int offset = -1;
        socklen_t size = sizeof offset;
        return ::getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &offset, &size) == 0 ? offset : -errno;
    }
    static int set_peek_offset(int fd, int offset) noexcept {
        return or_error(::setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset));
    }
};

}  // namespace

namespace sys {

bool has_tee() noexcept {
    return true;
}

ssize_t tee(int in, int out, std::size_t size) noexcept {
    return or_error(::tee(in, out, size, 0));
}

int pipe(std::array<int, 2>& ends) noexcept {
    return or_error(::pipe2(ends.data(), O_CLOEXEC));
}

bool datagrams_ended(int fd) noexcept {
    pollfd ready{fd, POLLRDHUP, 0};
    int queued = 0;
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLRDHUP) != 0 &&
           ::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0;
}

bool tells_datagrams_end() noexcept {
    return true;
}

int take_turn(int fd, mode_t type, turn& taken) noexcept {
    return take_turn_by<turn_calls>(fd, type, taken);
}

void give_turn(int fd, const turn& taken) noexcept {
    give_turn_by<turn_calls>(fd, taken);
}

}  // namespace sys
