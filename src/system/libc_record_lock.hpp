// SPDX-License-Identifier: MIT
// A record lock of a whole file through the C library, which every C library layer takes
// turns at a socket with.
#pragma once

#include "system/or_error.hpp"

#include <fcntl.h>

namespace sys {

// Waits for a lock of `type` (F_WRLCK, F_UNLCK) of the whole of `fd`, owned by the process; 0, or
// minus the error number.
inline int libc_lock_record(int fd, short type) noexcept {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return or_error(::fcntl(fd, F_SETLKW, &whole));
}

}  // namespace sys
