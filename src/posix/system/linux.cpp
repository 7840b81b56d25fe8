// SPDX-License-Identifier: MIT
// The system calls made directly, for the program that carries its own start-up instead of the
// C library: Linux's, alike on every 64-bit architecture, each made by the architecture's
// system-call instruction (system_call.hpp, in its start-up's folder).
#include "system/many_datagrams.hpp"
#include "system/more_bytes.hpp"
#include "system/raw_calls.hpp"
#include "system/system.hpp"
#include "system_call.hpp"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>

// pread64 and prlimit64 are those calls' names on every architecture; but an offset in one
// register (pread64, lseek), fcntl's locks of 64-bit offsets (fcntl64 on a 32-bit architecture)
// and prlimit64's limits as struct rlimit are 64-bit Linux's.
static_assert(sizeof(long) == 8,
              "the direct system layer is 64-bit Linux's: a 32-bit architecture "
              "passes an offset in two registers and locks through fcntl64");
// fstat fills the C library's struct stat, which is the kernel's, field for field, on these
// architectures; elsewhere it need not be (mips64's is not, and some have statx alone).
#if !(defined(__x86_64__) || defined(__aarch64__) || (defined(__riscv) && __riscv_xlen == 64) || \
      defined(__powerpc64__) || defined(__s390x__))
#error "the direct system layer: check that the kernel's struct stat is the C library's here"
#endif

namespace {

long address(const void* pointer) noexcept {
    return reinterpret_cast<long>(pointer);
}

long size_argument(std::size_t size) noexcept {
    return static_cast<long>(size);
}

int call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) noexcept {
    return static_cast<int>(sys::system_call(number, a, b, c, d, e));
}

// Only the calls every Linux architecture has are made: ppoll and openat, not poll and open.
constexpr timespec no_wait{};
constexpr const timespec* for_ever = nullptr;

long poll_one(pollfd& watched, const timespec* timeout) noexcept {
    return sys::system_call(SYS_ppoll, address(&watched), 1, address(timeout));
}

int open_path(const char* path, int flags) noexcept {
    return call(SYS_openat, AT_FDCWD, address(path), flags);
}

}  // namespace

namespace sys {

ssize_t read(int fd, void* buffer, std::size_t size) noexcept {
    return system_call(SYS_read, fd, address(buffer), size_argument(size));
}

ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset) noexcept {
    return system_call(SYS_pread64, fd, address(buffer), size_argument(size), offset);
}

ssize_t write(int fd, const void* data, std::size_t size) noexcept {
    return system_call(SYS_write, fd, address(data), size_argument(size));
}

ssize_t peek(int fd, void* buffer, std::size_t size) noexcept {
    return system_call(SYS_recvfrom, fd, address(buffer), size_argument(size), MSG_PEEK);
}

ssize_t peek_datagram(int fd, void* buffer, std::size_t size) noexcept {
    return system_call(SYS_recvfrom, fd, address(buffer), size_argument(size),
                       MSG_PEEK | MSG_TRUNC);
}

// The C library's struct mmsghdr is the kernel's on 64-bit Linux: its msghdr's lengths are
// size_t, as the kernel's are, and no padding is left unset.
static_assert(sizeof(mmsghdr) == 64 && offsetof(mmsghdr, msg_len) == 56);

ssize_t consume_datagrams(int fd, std::span<iovec> into, std::span<std::size_t> lengths) noexcept {
    const std::span<mmsghdr> messages = messages_for(into);
    return lengths_of(messages,
                      system_call(SYS_recvmmsg, fd, address(messages.data()),
                                  size_argument(messages.size()), many_datagrams_flags, 0),
                      lengths);
}

ssize_t tee(int in, int out, std::size_t size) noexcept {
    return system_call(SYS_tee, in, out, size_argument(size), 0);
}

off_t lseek(int fd, off_t offset, int whence) noexcept {
    return system_call(SYS_lseek, fd, offset, whence);
}

int fstat(int fd, struct stat& status) noexcept {
    return static_cast<int>(system_call(SYS_fstat, fd, address(&status)));
}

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
    const long got = poll_one(ready, &no_wait);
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
    limit.rlim_cur = limit.rlim_max;
    return static_cast<int>(system_call(SYS_prlimit64, 0, RLIMIT_NOFILE, address(&limit)));
}

int close(int fd) noexcept {
    return static_cast<int>(system_call(SYS_close, fd));
}

int wait_for(int fd, short events) noexcept {
    pollfd ready{fd, events, 0};
    return static_cast<int>(poll_one(ready, for_ever));
}

int watch_for_more(int fd) noexcept {
    const int watch = call(SYS_epoll_create1, EPOLL_CLOEXEC);
    if (watch < 0) {
        return watch;
    }
    epoll_event wanted = edge_of_more();
    if (const int added = call(SYS_epoll_ctl, watch, EPOLL_CTL_ADD, fd, address(&wanted));
        added < 0) {
        call(SYS_close, watch);
        return added;
    }
    return watch;
}

int wait_for_more(int watch, int milliseconds) noexcept {
    epoll_event woken{};
    int got = 0;
    do {
        // With no signal mask epoll_pwait is epoll_wait, which not every architecture has.
        got = call(SYS_epoll_pwait, watch, address(&woken), 1, milliseconds);
    } while (got == -EINTR);
    return woken_by(got, woken);
}

int match_pipe_size(int copy, int input) noexcept {
    const int size = call(SYS_fcntl, input, F_GETPIPE_SZ);
    if (size < 0 || size == call(SYS_fcntl, copy, F_GETPIPE_SZ)) {
        return size < 0 ? size : 0;
    }
    const int set = call(SYS_fcntl, copy, F_SETPIPE_SZ, size);
    return set < 0 ? set : 0;
}

bool is_full(int write_end) noexcept {
    pollfd room{write_end, POLLOUT, 0};
    return poll_one(room, &no_wait) == 0;
}

int open_own_description(int fd) noexcept {
    return open_path(path_of_description(fd).data(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int lock_description(int fd, bool wait) noexcept {
    return call(SYS_flock, fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
}

// The kernel's struct flock on 64-bit Linux is the C library's.
int lock_record(int fd, short type, bool wait) noexcept {
    struct flock lock = turn_lock(type);
    return call(SYS_fcntl, fd, wait ? F_SETLKW : F_SETLK, address(&lock));
}

int lock_in_the_way(int fd, record_lock& found) noexcept {
    struct flock lock = turn_lock(F_WRLCK);
    if (const int got = call(SYS_fcntl, fd, F_GETLK, address(&lock)); got < 0) {
        return got;
    }
    found = {lock.l_type, lock.l_start, lock.l_len};
    return 0;
}

int parent_process() noexcept {
    return call(SYS_getppid);
}

int open_for_reading(const char* path) noexcept {
    return open_path(path, O_RDONLY | O_CLOEXEC);
}

int peek_offset(int fd) noexcept {
    int offset = -1;
    socklen_t size = sizeof offset;
    const int got =
        call(SYS_getsockopt, fd, SOL_SOCKET, SO_PEEK_OFF, address(&offset), address(&size));
    return got < 0 ? got : offset;
}

int set_peek_offset(int fd, int offset) noexcept {
    return call(SYS_setsockopt, fd, SOL_SOCKET, SO_PEEK_OFF, address(&offset), sizeof offset);
}

}  // namespace sys
