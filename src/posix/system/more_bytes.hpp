// SPDX-License-Identifier: MIT
// How both Linux layers wait for bytes past those a run holds: an edge-triggered epoll(7) watch,
// which the kernel wakes at every write to a pipe or socket, not only when it was empty.
#pragma once

#include <cerrno>
#include <sys/epoll.h>

namespace sys {

inline epoll_event edge_of_more() noexcept {
    epoll_event wanted{};
    wanted.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    return wanted;
}

// What wait_for_more gives for epoll_wait's result `got` and the event it gave: 1 where a pipe's
// last writer closed, a socket's peer shut its end or the input failed (what is queued is all
// there will be), -ETIMEDOUT where none came in time.
inline int woken_by(int got, const epoll_event& woken) noexcept {
    if (got < 0) {
        return got;
    }
    if (got == 0) {
        return -ETIMEDOUT;
    }
    return (woken.events & (EPOLLHUP | EPOLLRDHUP | EPOLLERR)) != 0 ? 1 : 0;
}

}  // namespace sys
