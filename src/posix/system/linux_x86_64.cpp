// SPDX-License-Identifier: MIT
// The system calls made directly, for the program that carries its own start-up instead of the
// C library.
#include "system/raw_calls.hpp"
#include "system/system.hpp"
#include "system_call.hpp"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>

namespace {

// Answers the system interface by putting each question to the Linux kernel through
// sys::system_call, with pointers and sizes first turned into register-wide longs. A failure comes
// back as the negative number the kernel gave, so errno is not touched. Byte counts and file
// offsets keep their full width, while results that fit an int are narrowed. Calls that fill a
// local structure check for an error before they use what it holds.
long address(const void* pointer) noexcept {
    return reinterpret_cast<long>(pointer);
}

long size_argument(std::size_t size) noexcept {
    return static_cast<long>(size);
}

// Narrows the result to int, so it suits only calls that give a descriptor, a small count, zero or
// an error; a byte count or offset could be cut.
int call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) noexcept {
    return static_cast<int>(sys::system_call(number, a, b, c, d, e));
}

}  // namespace

namespace sys {

ssize_t read(int fd, void* buffer, std::size_t size) noexcept {
    return system_call(SYS_read, fd, address(buffer), size_argument(size));
}

ssize_t write(int fd, const void* data, std::size_t size) noexcept {
    return system_call(SYS_write, fd, address(data), size_argument(size));
}

ssize_t peek(int fd, void* buffer, std::size_t size) noexcept {
    return system_call(SYS_recvfrom, fd, address(buffer), size_argument(size), MSG_PEEK);
}

// MSG_TRUNC makes the kernel give the datagram's whole length: a 300-byte datagram peeked into 100
// bytes gives 300, with 100 bytes copied.
ssize_t peek_datagram(int fd, void* buffer, std::size_t size) noexcept {
    return system_call(SYS_recvfrom, fd, address(buffer), size_argument(size),
                       MSG_PEEK | MSG_TRUNC);
}

ssize_t tee(int in, int out, std::size_t size) noexcept {
    return system_call(SYS_tee, in, out, size_argument(size), 0);
}

off_t lseek(int fd, off_t offset, int whence) noexcept {
    return system_call(SYS_lseek, fd, offset, whence);
}

int fstat(int fd, struct stat& status) noexcept {
    // The kernel's struct stat on x86-64 is the C library's.
    return static_cast<int>(system_call(SYS_fstat, fd, address(&status)));
}

// The settings are thrown away: TCGETS succeeding is the answer, and every failure, a closed
// descriptor's included, reads as false.
bool is_terminal(int fd) noexcept {
    termios settings{};
    return system_call(SYS_ioctl, fd, TCGETS, address(&settings)) == 0;
}

// TIOCGSID answers for the calling process's controlling terminal alone.
bool is_controlling_terminal(int fd) noexcept {
    int session = 0;
    return system_call(SYS_ioctl, fd, TIOCGSID, address(&session)) == 0;
}

int socket_type(int fd) noexcept {
    int type = 0;
    socklen_t size = sizeof type;
    const long error =
        system_call(SYS_getsockopt, fd, SOL_SOCKET, SO_TYPE, address(&type), address(&size));
    return error < 0 ? static_cast<int>(error) : type;
}

int events_now(int fd, short events) noexcept {
    pollfd ready{fd, events, 0};
    const long got = system_call(SYS_poll, address(&ready), 1, 0);
    // The result may hold POLLHUP, POLLERR or POLLNVAL unasked: a closed descriptor gives POLLNVAL
    // here, not a negative error. Zero means that nothing is ready.
    return got > 0 ? ready.revents : static_cast<int>(got);
}

short peer_shut_down_event() noexcept {
    return POLLRDHUP;
}

int queued_bytes(int fd) noexcept {
    int queued = 0;
    const long error = system_call(SYS_ioctl, fd, FIONREAD, address(&queued));
    return error < 0 ? static_cast<int>(error) : queued;
}

int read_terminal_modes(int fd, terminal_modes& modes) noexcept {
    termios settings{};
    if (const long error = system_call(SYS_ioctl, fd, TCGETS, address(&settings)); error < 0) {
        return static_cast<int>(error);
    }
    constexpr unsigned char disabled = 0;  // Linux's value for a control character switched off
    modes = {(settings.c_lflag & ICANON) != 0, (settings.c_lflag & IEXTEN) != 0,
             settings.c_cc[VEOL], settings.c_cc[VEOL2], disabled};
    return 0;
}

int pipe(std::array<int, 2>& ends) noexcept {
    return static_cast<int>(system_call(SYS_pipe2, address(ends.data()), O_CLOEXEC));
}

int lift_descriptor_limit() noexcept {
    rlimit limit{};
    if (const long error = system_call(SYS_prlimit64, 0, RLIMIT_NOFILE, 0, address(&limit));
        error < 0) {
        return static_cast<int>(error);
    }
    // Raising the soft limit as far as the hard one needs no privilege: 1024 of 4096 becomes 4096.
    limit.rlim_cur = limit.rlim_max;
    return static_cast<int>(system_call(SYS_prlimit64, 0, RLIMIT_NOFILE, address(&limit)));
}

// On success gives the capacity set, not 0; the kernel rounds up, so 5000 becomes 8192 with
// 4096-byte pages.
int enlarge_pipe(int fd, std::size_t size) noexcept {
    return call(SYS_fcntl, fd, F_SETPIPE_SZ, size_argument(size));
}

int close(int fd) noexcept {
    return static_cast<int>(system_call(SYS_close, fd));
}

// Gives 1 when ready, not the events; a signal ends the wait with -EINTR.
int wait_for(int fd, short events) noexcept {
    pollfd ready{fd, events, 0};
    return static_cast<int>(system_call(SYS_poll, address(&ready), 1, -1));
}

// Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. The temporary path lives
// until the call returns.
int open_own_description(int fd) noexcept {
    return call(SYS_open, address(path_of_description(fd).data()),
                O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int lock_description(int fd) noexcept {
    return call(SYS_flock, fd, LOCK_EX);
}

// The kernel's struct flock on x86-64 is the C library's.
int lock_record(int fd, short type) noexcept {
    // The zeroed l_start and l_len make the lock run from byte 0 to the end, however far that is.
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return call(SYS_fcntl, fd, F_SETLKW, address(&whole));
}

int peek_offset(int fd) noexcept {
    int offset = -1;
    socklen_t size = sizeof offset;
    const int got =
        call(SYS_getsockopt, fd, SOL_SOCKET, SO_PEEK_OFF, address(&offset), address(&size));
    // An offset switched off (-1) and an error are both negative, so take_turn trusts only values
    // from 0 up.
    return got < 0 ? got : offset;
}

int set_peek_offset(int fd, int offset) noexcept {
    return call(SYS_setsockopt, fd, SOL_SOCKET, SO_PEEK_OFF, address(&offset), sizeof offset);
}

}  // namespace sys
