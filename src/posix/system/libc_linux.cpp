// SPDX-License-Identifier: MIT
// Pipes through the C library on Linux: their bytes are copied with tee(2), into a pipe opened
// with both ends closed on exec at once. Linux also tells a socket's peer's end apart from an
// empty datagram.
#include "system/or_error.hpp"
#include "system/system.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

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

}  // namespace sys
