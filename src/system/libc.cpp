// SPDX-License-Identifier: MIT
// The system calls through the C library, for sanitized and dynamically linked builds and for
// platforms that the program's own start-up does not cover: those that POSIX.1-2008 defines.
// How a pipe is copied is the Linux layer's (libc_linux.cpp) or the POSIX one's (libc_posix.cpp).
#include "system/or_error.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sys {

ssize_t read(int fd, void* buffer, std::size_t size) noexcept {
    return or_error(::read(fd, buffer, size));
}

ssize_t write(int fd, const void* data, std::size_t size) noexcept {
    return or_error(::write(fd, data, size));
}

ssize_t peek(int fd, void* buffer, std::size_t size) noexcept {
    return or_error(::recv(fd, buffer, size, MSG_PEEK));
}

off_t lseek(int fd, off_t offset, int whence) noexcept {
    return or_error(::lseek(fd, offset, whence));
}

int fstat(int fd, struct stat& status) noexcept {
    return or_error(::fstat(fd, &status));
}

bool is_terminal(int fd) noexcept {
    return ::isatty(fd) == 1;
}

int lift_descriptor_limit() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return -errno;
    }
    limit.rlim_cur = limit.rlim_max;
    return or_error(::setrlimit(RLIMIT_NOFILE, &limit));
}

int duplicate_at_least(int fd, int lowest) noexcept {
    return or_error(::fcntl(fd, F_DUPFD_CLOEXEC, lowest));
}

int close(int fd) noexcept {
    return or_error(::close(fd));
}

int wait_for(int fd, short events) noexcept {
    pollfd ready{fd, events, 0};
    return or_error(::poll(&ready, 1, -1));
}

}  // namespace sys
