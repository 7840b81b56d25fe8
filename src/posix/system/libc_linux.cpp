// SPDX-License-Identifier: MIT
// Pipes through the C library on Linux: their bytes are copied with tee(2), into a pipe opened
// with both ends closed on exec at once. Linux also tells a socket's peer's end apart from an
// empty datagram.
#include "system/or_error.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <fcntl.h>
#include <poll.h>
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

short peer_shut_down_event() noexcept {
    return POLLRDHUP;
}

}  // namespace sys
