// SPDX-License-Identifier: MIT
// The system calls through the C library, for sanitized and dynamically linked builds and for
// platforms that the program's own start-up does not cover: those that POSIX.1-2008 defines.
// How a pipe is copied, and how a socket's peer is seen to have shut down, is the Linux
// layer's (libc_linux.cpp) or the POSIX one's (libc_posix.cpp).
#include "system/or_error.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sys {

ssize_t read(int fd, void* buffer, std::size_t size) noexcept {
    return or_error(::read(fd, buffer, size));
}

ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset) noexcept {
    return or_error(::pread(fd, buffer, size, offset));
}

ssize_t write(int fd, const void* data, std::size_t size) noexcept {
    return or_error(::write(fd, data, size));
}

ssize_t peek(int fd, void* buffer, std::size_t size) noexcept {
    return or_error(::recv(fd, buffer, size, MSG_PEEK));
}

ssize_t peek_datagram(int fd, void* buffer, std::size_t size) noexcept {
    iovec into{buffer, size};
    msghdr message{};
    message.msg_iov = &into;
    message.msg_iovlen = 1;
    const ssize_t got = or_error(::recvmsg(fd, &message, MSG_PEEK));
    // A datagram cut short is longer than the buffer, by how much POSIX does not say.
    return got >= 0 && (message.msg_flags & MSG_TRUNC) != 0 ? static_cast<ssize_t>(size) + 1 : got;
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

bool is_controlling_terminal(int fd) noexcept {
    return ::tcgetsid(fd) != -1;
}

int socket_type(int fd) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ? -errno : type;
}

int events_now(int fd, short events) noexcept {
    pollfd ready{fd, events, 0};
    const int got = or_error(::poll(&ready, 1, 0));
    return got > 0 ? ready.revents : got;
}

int queued_bytes(int fd) noexcept {
    int queued = 0;
    return ::ioctl(fd, FIONREAD, &queued) != 0 ? -errno : queued;
}

int read_terminal_modes(int fd, terminal_modes& modes) noexcept {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return -errno;
    }
    modes = {(settings.c_lflag & ICANON) != 0, (settings.c_lflag & IEXTEN) != 0,
             settings.c_cc[VEOL], settings.c_cc[VEOL2], _POSIX_VDISABLE};
    return 0;
}

int lock_record(int fd, short type, bool wait) noexcept {
    struct flock lock = turn_lock(type);
    return or_error(::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock));
}

int lock_in_the_way(int fd, record_lock& found) noexcept {
    struct flock lock = turn_lock(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &lock) != 0) {
        return -errno;
    }
    found = {lock.l_type, static_cast<long>(lock.l_start), static_cast<long>(lock.l_len)};
    return 0;
}

int parent_process() noexcept {
    return static_cast<int>(::getppid());
}

int open_for_reading(const char* path) noexcept {
    return or_error(::open(path, O_RDONLY | O_CLOEXEC));
}

int close(int fd) noexcept {
    return or_error(::close(fd));
}

int wait_for(int fd, short events) noexcept {
    pollfd ready{fd, events, 0};
    return or_error(::poll(&ready, 1, -1));
}

}  // namespace sys
