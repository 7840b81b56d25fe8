// SPDX-License-Identifier: MIT
// Pipes through the C library on Linux: their bytes are copied with tee(2), into a pipe opened
// with both ends closed on exec at once. Linux also tells a socket's peer's end apart from an
// empty datagram, opens a pipe afresh by its /proc entry and has a peek offset for sockets.
#include "system/or_error.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sys {

ssize_t tee(int in, int out, std::size_t size) noexcept {
    return or_error(::tee(in, out, size, 0));
}

int pipe(std::array<int, 2>& ends) noexcept {
    return or_error(::pipe2(ends.data(), O_CLOEXEC));
}

int lift_descriptor_limit() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return -errno;
    }
    limit.rlim_cur = limit.rlim_max;
    return or_error(::setrlimit(RLIMIT_NOFILE, &limit));
}

int enlarge_pipe(int fd, std::size_t size) noexcept {
    return or_error(::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size)));
}

short peer_shut_down_event() noexcept {
    return POLLRDHUP;
}

int open_own_description(int fd) noexcept {
    return or_error(::open(path_of_description(fd).data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

int lock_description(int fd) noexcept {
    return or_error(::flock(fd, LOCK_EX));
}

int peek_offset(int fd) noexcept {
    int offset = -1;
    socklen_t size = sizeof offset;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &offset, &size) == 0 ? offset : -errno;
}

int set_peek_offset(int fd, int offset) noexcept {
    return or_error(::setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset));
}

}  // namespace sys
