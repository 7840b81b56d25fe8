// SPDX-License-Identifier: MIT
// How a run takes its turn at a shared input, for every system layer, each making the calls its
// own way. A lock of the open file description (flock(2)) cannot tell apart runs that inherited
// one description, as runs started from one shell do; a lock of the process (fcntl(2)'s record
// lock) can, but a write lock needs a descriptor open for writing. A socket is: it takes a record
// lock on itself. A pipe's read end is not, and opening the pipe for writing would keep its input
// from ever ending, so a pipe is opened afresh for reading, by its /proc/self/fd entry, and
// locked by that description of the run's own.
#pragma once

#include "system/system.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace sys {

// "/proc/self/fd/N" for descriptor `fd`, ended by a zero byte; a negative `fd` has no entry and
// gives an empty path.
using description_path = std::array<char, 32>;
constexpr description_path path_of_description(int fd) noexcept {
    description_path path{};
    if (fd < 0) {
        return path;
    }
    constexpr std::array<char, 15> folder{"/proc/self/fd/"};
    std::size_t end = 0;
    for (; folder[end] != '\0'; ++end) {
        path[end] = folder[end];
    }
    std::array<char, 10> digits{};  // an int has at most ten
    std::size_t count = 0;
    for (int rest = fd; count == 0 || rest != 0; rest /= 10) {
        digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count != 0) {
        path[end++] = digits[--count];
    }
    return path;
}

// Makes `call` again while a signal interrupts its wait.
template <typename Call>
int uninterrupted(Call call) noexcept {
    int result = 0;
    do {
        result = call();
    } while (result == -EINTR);
    return result;
}

// Takes the turn through `Calls`, whose static members give 0 or minus the error number:
//   open_own_description(fd) -> a new descriptor: a description of `fd`'s pipe of the run's own;
//   lock_description(fd): waits for the exclusive lock of `fd`'s description;
//   lock_record(fd, type): waits for a record lock of the whole of `fd` (F_WRLCK, F_UNLCK);
//   peek_offset(fd) -> the socket's peek offset (-1 for none); set_peek_offset(fd, offset).
template <typename Calls>
int take_turn_by(int fd, mode_t type, turn& taken) noexcept {
    taken = {};
    if (S_ISSOCK(type)) {
        if (const int locked = uninterrupted([fd] { return Calls::lock_record(fd, F_WRLCK); });
            locked < 0) {
            return locked;
        }
        taken.held = true;
        // A peek would start at the offset that another program left, past bytes not consumed.
        if (const int offset = Calls::peek_offset(fd);
            offset >= 0 && Calls::set_peek_offset(fd, -1) == 0) {
            taken.peek_offset = offset;
        }
        return 0;
    }
    if (!S_ISFIFO(type)) {
        return -EINVAL;
    }
    const int own = Calls::open_own_description(fd);
    if (own < 0) {
        return own;
    }
    if (const int locked = uninterrupted([own] { return Calls::lock_description(own); });
        locked < 0) {
        sys::close(own);
        return locked;
    }
    taken = {own, -1, true};
    return 0;
}

template <typename Calls>
void give_turn_by(int fd, const turn& taken) noexcept {
    if (!taken.held) {
        return;
    }
    if (taken.lock >= 0) {
        sys::close(taken.lock);  // the description's lock goes with its last descriptor
        return;
    }
    if (taken.peek_offset >= 0) {
        static_cast<void>(Calls::set_peek_offset(fd, taken.peek_offset));
    }
    static_cast<void>(Calls::lock_record(fd, F_UNLCK));
}

}  // namespace sys
