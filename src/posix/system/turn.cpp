// SPDX-License-Identifier: MIT
// A run's turn at an input that other runs share (system.hpp), taken alike by every system
// layer from the raw calls that each gives (raw_calls.hpp): the locks, who holds one that is in
// the way, by /proc, and a socket's peek offset while the turn is held.
#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utility>

namespace {

// Makes `call` again while a signal interrupts its wait.
template <typename Call>
int uninterrupted(Call call) noexcept {
    int result = 0;
    do {
        result = call();
    } while (result == -EINTR);
    return result;
}

// Text of /proc, taken a word or a number at a time (the start-up without the C library has
// none of string_view's searches).
using proc_text = std::span<const char>;

// The number that `text` starts with, in `base`, and `text` past it and the one byte after it.
unsigned long long take_number(proc_text& text, unsigned base) noexcept {
    unsigned long long number = 0;
    std::size_t used = 0;
    for (; used < text.size(); ++used) {
        const char byte = text[used];
        const bool decimal = byte >= '0' && byte <= '9';
        const bool hex = base == 16 && byte >= 'a' && byte <= 'f';
        if (!decimal && !hex) {
            break;
        }
        number = number * base + static_cast<unsigned>(decimal ? byte - '0' : byte - 'a' + 10);
    }
    text = text.subspan(std::min(used + 1, text.size()));
    return number;
}

// The next word of `text`, blanks before it skipped, and `text` past it.
proc_text take_word(proc_text& text) noexcept {
    const auto blank = [](char byte) { return byte == ' '; };
    const auto start = std::find_if_not(text.begin(), text.end(), blank);
    const auto end = std::find_if(start, text.end(), blank);
    const proc_text word{start, end};
    text = {end, text.end()};
    return word;
}

// The holder of a description lock of `file`, where the line of /proc/locks is one:
// "ID: FLOCK ADVISORY WRITE PID MAJOR:MINOR:INODE START END", the device's numbers in hex as
// Linux's C libraries encode them. A line of a waiter has "->" after the ID.
int flock_holder_in(proc_text line, const struct stat& file) noexcept {
    constexpr std::string_view description_lock = "FLOCK";
    take_word(line);
    if (const proc_text kind = take_word(line);
        !std::equal(kind.begin(), kind.end(), description_lock.begin(), description_lock.end())) {
        return 0;
    }
    take_word(line);
    take_word(line);
    proc_text pid = take_word(line);
    proc_text device = take_word(line);
    const unsigned long long major = take_number(device, 16);
    const unsigned long long minor = take_number(device, 16);
    const unsigned long long inode = take_number(device, 10);
    const auto dev = static_cast<unsigned long long>(file.st_dev);
    const unsigned long long file_major = ((dev >> 8U) & 0xfffU) | ((dev >> 32U) & ~0xfffULL);
    const unsigned long long file_minor = (dev & 0xffU) | ((dev >> 12U) & ~0xffULL);
    if (major != file_major || minor != file_minor || inode != file.st_ino) {
        return 0;
    }
    return static_cast<int>(take_number(pid, 10));
}

// The process that holds a description lock of pipe `fd`, by /proc/locks, 0 where none is shown
// there, or -EMFILE where no descriptor is free to read it with.
int description_lock_holder(int fd) noexcept {
    struct stat pipe {};
    const int locks = sys::fstat(fd, pipe) == 0 ? sys::open_for_reading("/proc/locks") : -1;
    if (locks < 0) {
        return locks == -EMFILE ? locks : 0;
    }
    // Small, since a compiler may inline this rare path into the turn's frame, and the program
    // must hold under a stack of 16 KiB, of which the kernel's random offset takes up to 8 KiB.
    std::array<char, 512> chunk{};
    std::array<char, 160> line{};  // longer lines are no description lock's
    std::size_t length = 0;
    int holder = 0;
    for (ssize_t got = 0;
         holder == 0 && (got = sys::read(locks, chunk.data(), chunk.size())) > 0;) {
        for (const char byte : std::span(chunk).first(static_cast<std::size_t>(got))) {
            if (byte != '\n') {
                line[std::min(length++, line.size() - 1)] = byte;
            } else if ((holder = flock_holder_in({line.data(), std::min(length, line.size())},
                                                 pipe)) != 0) {
                break;
            } else {
                length = 0;
            }
        }
    }
    sys::close(locks);
    return holder;
}

// Who holds a description lock that is in the way.
enum class holder_is : std::uint8_t {
    the_caller,  // this run's parent or one above it, or gone: the lock was taken for this run
    another,     // a process beside this run: another run's turn, or a lock that it gives up
    not_asked,   // no descriptor was free to ask with
};

// The parent of process `pid` by /proc/PID/stat ("PID (NAME) STATE PARENT ..."), 0 where it is
// not known, or -EMFILE.
int parent_of(int pid) noexcept {
    const int stat = sys::open_for_reading(sys::path_in_proc("/proc/", pid, "/stat").data());
    if (stat < 0) {
        return stat == -EMFILE ? stat : 0;
    }
    std::array<char, 128>
        start{};  // the name has at most 16 bytes: the parent comes before this ends
    const ssize_t got = sys::read(stat, start.data(), start.size());
    sys::close(stat);
    proc_text text = std::span(start).first(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto name_end = std::find(text.rbegin(), text.rend(), ')');
    if (name_end == text.rend()) {
        return 0;
    }
    text = text.last(static_cast<std::size_t>(name_end - text.rbegin()));
    take_word(text);  // the state
    proc_text parent = take_word(text);
    return static_cast<int>(take_number(parent, 10));
}

// The caller's lock is one that this run's parent, or a process above it, holds, or one whose
// taker has gone (a lock outlives its taker, as `flock 0` leaves one on the shell's description
// that the run inherits). A run's turn is neither: runs start no runs, and a run's lock goes with
// it. Another program's lock beside the run is given up in time, and is waited for as a turn.
holder_is holder_of_lock(int pid) noexcept {
    const int process = sys::open_for_reading(sys::path_in_proc("/proc/", pid, "").data());
    if (process < 0) {
        return process == -EMFILE ? holder_is::not_asked : holder_is::the_caller;
    }
    sys::close(process);
    constexpr int deepest = 64;
    int above = sys::parent_process();
    for (int depth = 0; above > 0 && above != pid && depth < deepest; ++depth) {
        above = above == 1 ? 0 : parent_of(above);
    }
    if (above == -EMFILE) {
        return holder_is::not_asked;
    }
    return above == pid ? holder_is::the_caller : holder_is::another;
}

// A socket's turn: a record lock of the turn's byte. In its way is another run's turn, which is
// waited for, or another program's lock, which is not: it may be the caller's own, held while
// it waits for this run.
int lock_socket_turn(int fd) noexcept {
    for (;;) {
        const int locked = sys::lock_record(fd, F_WRLCK, false);
        if (locked != -EAGAIN && locked != -EACCES) {
            return locked;
        }
        sys::record_lock found{};
        if (const int asked = sys::lock_in_the_way(fd, found); asked < 0) {
            return asked;
        }
        if (found.type == F_UNLCK) {
            continue;  // given up since
        }
        if (found.type != F_WRLCK || found.start != sys::turn_byte || found.length != 1) {
            return -EBUSY;
        }
        return uninterrupted([fd] { return sys::lock_record(fd, F_WRLCK, true); });
    }
}

// A pipe's turn: the lock of the run's own description `own` of pipe `fd`. A description's lock
// has no range to tell a turn by, so its holder, as /proc/locks names it, is asked after.
int lock_pipe_turn(int fd, int own) noexcept {
    // A holder that gave the lock up before /proc/locks was read is gone from it, and one that
    // has gone since looks like a taker gone: try again, until the caller's lock is seen twice
    // or a holder beside the run once, and where none shows, wait as for a run.
    constexpr int tries = 100;
    int callers = 0;
    for (int tried = 0; tried < tries; ++tried) {
        const int locked = sys::lock_description(own, false);
        if (locked != -EWOULDBLOCK) {
            return locked;
        }
        const int holder = description_lock_holder(fd);
        const holder_is who = holder > 0          ? holder_of_lock(holder)
                              : holder == -EMFILE ? holder_is::not_asked
                                                  : holder_is::another;
        if (who == holder_is::the_caller && std::exchange(callers, holder) == holder) {
            return -EBUSY;
        }
        if (who == holder_is::not_asked) {
            return -EMFILE;  // no descriptor to ask with: the limit may be lifted for it
        }
        if (who == holder_is::another && holder > 0) {
            break;
        }
    }
    return uninterrupted([own] { return sys::lock_description(own, true); });
}

// The kernel lowers a peek offset by what a read consumes; the offset was switched off while the
// run consumed, so it is lowered here as the kernel would have.
int peek_offset_after(int offset, std::size_t consumed) noexcept {
    if (offset < 0) {
        return offset;
    }
    return consumed >= static_cast<std::size_t>(offset) ? 0 : offset - static_cast<int>(consumed);
}

}  // namespace

namespace sys {

// A lock of the open file description (flock(2)) cannot tell apart runs that inherited one
// description, as runs started from one shell do; a lock of the process (fcntl(2)'s record lock)
// can, but a write lock needs a descriptor open for writing. A socket is: it takes a record lock
// on itself. A pipe's read end is not, and opening the pipe for writing would keep its input from
// ever ending, so a pipe is opened afresh for reading, by a description of the run's own, and
// locked by that description. A lock in the way that is not another run's turn is the caller's
// (or another program's): the run does not wait for it, and goes without a turn.
int take_turn(int fd, mode_t type, turn& taken) noexcept {
    taken = {};
    if (S_ISSOCK(type)) {
        if (const int locked = lock_socket_turn(fd); locked < 0) {
            return locked;
        }
        taken.held = true;
        // A peek would start at the offset that another program left, past bytes not consumed.
        if (const int offset = peek_offset(fd); offset >= 0 && set_peek_offset(fd, -1) == 0) {
            taken.peek_offset = offset;
        }
        return 0;
    }
    if (!S_ISFIFO(type)) {
        return -EINVAL;
    }
    const int own = open_own_description(fd);
    if (own < 0) {
        return own;
    }
    if (const int locked = lock_pipe_turn(fd, own); locked < 0) {
        close(own);
        return locked;
    }
    taken = {own, -1, true};
    return 0;
}

// A peek offset steps past whole datagrams: each peek moves it on by the bytes it gave, past an
// empty datagram once that was peeked, and each read lowers it by the datagram's length.
int step_past_datagrams(int fd, turn& held_turn, std::size_t held) noexcept {
    constexpr std::size_t largest_offset = 0x7fff'ffff;
    if (!held_turn.held || held > largest_offset) {
        return -EINVAL;
    }
    const int set = set_peek_offset(fd, static_cast<int>(held));
    held_turn.stepped = held_turn.stepped || set == 0;
    return set;
}

void give_turn(int fd, const turn& taken, std::size_t consumed) noexcept {
    if (!taken.held) {
        return;
    }
    if (taken.lock >= 0) {
        close(taken.lock);  // the description's lock goes with its last descriptor
        return;
    }
    // Before the unlock: the next run asks for the offset as soon as it has the turn.
    if (taken.peek_offset >= 0 || taken.stepped) {
        static_cast<void>(set_peek_offset(fd, peek_offset_after(taken.peek_offset, consumed)));
    }
    static_cast<void>(lock_record(fd, F_UNLCK, false));
}

}  // namespace sys
