// SPDX-License-Identifier: MIT
// Pipes through the C library on Linux: their bytes are copied with tee(2), into a pipe opened
// with both ends closed on exec at once. Linux also tells a socket's peer's end apart from an
// empty datagram, consumes many datagrams in one call, opens a pipe afresh by its /proc entry
// and has a peek offset for sockets.
#include "system/many_datagrams.hpp"
#include "system/more_bytes.hpp"
#include "system/or_error.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sys {

ssize_t tee(int in, int out, std::size_t size) noexcept {
    return or_error(::tee(in, out, size, 0));
}

ssize_t consume_datagrams(int fd, std::span<iovec> into, std::span<std::size_t> lengths) noexcept {
    const std::span<mmsghdr> messages = messages_for(into);
    return lengths_of(
        messages,
        or_error(::recvmmsg(fd, messages.data(), static_cast<unsigned>(messages.size()),
                            many_datagrams_flags, nullptr)),
        lengths);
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

short peer_shut_down_event() noexcept {
    return POLLRDHUP;
}

int watch_for_more(int fd) noexcept {
    const int watch = or_error(::epoll_create1(EPOLL_CLOEXEC));
    if (watch < 0) {
        return watch;
    }
    epoll_event wanted = edge_of_more();
    if (::epoll_ctl(watch, EPOLL_CTL_ADD, fd, &wanted) != 0) {
        const int error = -errno;
        ::close(watch);
        return error;
    }
    return watch;
}

int wait_for_more(int watch, int milliseconds) noexcept {
    epoll_event woken{};
    int got = 0;
    do {
        got = or_error(::epoll_wait(watch, &woken, 1, milliseconds));
    } while (got == -EINTR);
    return woken_by(got, woken);
}

int match_pipe_size(int copy, int input) noexcept {
    const int size = or_error(::fcntl(input, F_GETPIPE_SZ));
    if (size < 0 || size == or_error(::fcntl(copy, F_GETPIPE_SZ))) {
        return size < 0 ? size : 0;
    }
    return or_error(::fcntl(copy, F_SETPIPE_SZ, size)) < 0 ? -errno : 0;
}

bool is_full(int write_end) noexcept {
    pollfd room{write_end, POLLOUT, 0};
    return ::poll(&room, 1, 0) == 0;
}

int open_own_description(int fd) noexcept {
    return or_error(::open(path_of_description(fd).data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

int lock_description(int fd, bool wait) noexcept {
    return or_error(::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB));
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
