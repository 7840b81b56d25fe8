// SPDX-License-Identifier: MIT
// The reader's and the writer's answer to a call that is interrupted or finds a non-blocking
// descriptor not ready: make it again, after waiting where it was not ready.
#pragma once

#include "system/system.hpp"

#include <cerrno>
#include <sys/types.h>

// Makes `call` on `fd` until it is neither interrupted nor finds a non-blocking `fd` not ready
// for `events`, and gives its last result. A wait that the system refuses (poll(2) fails with
// no descriptor to spare, say) is the call's failure, rather than a loop that spins.
template <typename Call>
ssize_t retrying(int fd, short events, Call call) noexcept {
    for (;;) {
        const ssize_t result = call();
        if (result == -EAGAIN) {
            if (const int waited = sys::wait_for(fd, events); waited < 0 && waited != -EINTR) {
                return waited;
            }
        } else if (result != -EINTR) {
            return result;
        }
    }
}
