// SPDX-License-Identifier: MIT
// Input is looked at 2 KiB at first, then in growing looks up to 64 KiB at a time (256 KiB of a
// file, or of a pipe once its copy was enlarged; a datagram is looked at whole), and whatever the
// date did not need is left in place by the means the kind of input offers: the file offset, a
// copy of a pipe's bytes, a peek at a socket. A terminal is read one byte at a time, to the end
// of the date's line and no further.
#include "date_reader.hpp"

#include "date_reader_loop.hpp"
#include "retrying.hpp"
#include "system/system.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <span>
#include <unistd.h>

namespace {

// Whether the system layer copies a pipe's bytes without consuming them (tee(2)), as CMake found
// it: where it does not, the reader names none of the calls that copy a pipe, and reads a pipe a
// byte at a time.
constexpr bool pipes_copied = DATE_PIPES_COPIED;

enum class input_kind : std::uint8_t {
    seekable,        // given back by moving the offset
    terminal,        // one byte at a time; the rest of the date's line goes
    pipe,            // looked at with tee(2) and consumed as far as the date goes
    stream_socket,   // looked at with MSG_PEEK and consumed as far as the date goes
    datagrams,       // each looked at whole, and consumed whole when the date needs any of it
    byte_at_a_time,  // anything else: consumed as read, so at most one byte too many
};

struct input_source {
    int fd;
    input_kind kind;
    // The pipe that tee(2) copies the input's bytes into, so they can be read without
    // consuming them.
    int copy_read = -1;
    int copy_write = -1;
    sys::line_ends line_ends{'\n', '\n', '\n'};  // at a terminal
    std::size_t last_look = 0;  // the size of the last look that may grow, 0 before the first
    std::size_t copy_size = look_size;  // as much as the copy pipe holds, as it is opened
    bool copy_may_grow = true;
};

// The front of `buffer` that the next look takes, where looks grow.
std::span<char> growing_look(input_source& source, std::span<char> buffer) noexcept {
    source.last_look = grown_look_size(source.last_look, buffer.size());
    return buffer.first(source.last_look);
}

read_step read_some(int fd, std::span<char> buffer) noexcept {
    return step_of(
        retrying(fd, POLLIN, [&] { return sys::read(fd, buffer.data(), buffer.size()); }));
}

// Fills `buffer` from `fd` as far as the input goes.
read_step read_fully(int fd, std::span<char> buffer) noexcept {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const read_step got = read_some(fd, buffer.subspan(filled));
        if (got.stop) {
            return got;
        }
        if (got.size == 0) {
            break;
        }
        filled += got.size;
    }
    return gave(filled);
}

// Opens the pipe that tee(2) copies into. Where the soft limit on descriptors leaves none free,
// the hard limit may: it is lifted for that, rather than read the pipe a byte at a time. A
// template (`auto`), as look_at_pipe is, so that it is made only where pipes are copied: the
// layer elsewhere has none of the calls.
int open_copy_pipe(auto& ends) noexcept {
    const int opened = sys::pipe(ends);
    if (opened == -EMFILE && sys::lift_descriptor_limit() == 0) {
        return sys::pipe(ends);
    }
    return opened;
}

input_source open_source(int fd, const struct stat& status) noexcept {
    // Only a character device can be a terminal; other kinds skip the question.
    if (sys::line_ends ends{}; S_ISCHR(status.st_mode) && sys::terminal_line_ends(fd, ends) == 0) {
        return {fd, input_kind::terminal, -1, -1, ends};
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        return {fd, input_kind::seekable};
    }
    if (S_ISSOCK(status.st_mode)) {
        return {fd, sys::carries_datagrams(fd) ? input_kind::datagrams : input_kind::stream_socket};
    }
    if constexpr (pipes_copied) {
        // A standard stream that is closed may get one of these numbers; the copy is closed
        // again before any message is written.
        std::array<int, 2> copy{};
        if (S_ISFIFO(status.st_mode) && open_copy_pipe(copy) == 0) {
            return {fd, input_kind::pipe, copy[0], copy[1]};
        }
    }
    return {fd, input_kind::byte_at_a_time};
}

void close_source(const input_source& source) noexcept {
    for (const int fd : {source.copy_read, source.copy_write}) {
        if (fd >= 0) {
            sys::close(fd);
        }
    }
}

bool is_line_end(const input_source& source, char byte) noexcept {
    return std::find(source.line_ends.begin(), source.line_ends.end(), byte) !=
           source.line_ends.end();
}

// The pipe's next bytes, copied with tee(2) and read from the copy, which leaves them in the pipe.
read_step look_at_pipe(auto& source, std::span<char> buffer) noexcept {
    const ssize_t copied = retrying(
        source.fd, POLLIN, [&] { return sys::tee(source.fd, source.copy_write, buffer.size()); });
    if (copied < 0) {
        source.kind = input_kind::byte_at_a_time;  // no tee(2) for this pipe
        return read_some(source.fd, buffer.first(1));
    }
    // A writer that filled the copy may keep more in its pipe than the copy holds: the copy is
    // enlarged once to the whole buffer's size, so that fewer looks take the same run, where the
    // system allows; where it refuses, the looks stay as large as they were.
    if (static_cast<std::size_t>(copied) == source.copy_size && source.copy_may_grow) {
        source.copy_may_grow = false;
        if (sys::enlarge_pipe(source.copy_write, file_look_size) >= 0) {
            source.copy_size = file_look_size;
        }
    }
    // Where the input's writer sends packets (O_DIRECT), the copy holds them as packets too and
    // each read gives one of them: all of it is read, so the next look starts afresh. The copy
    // is this run's own, so all that was copied is there.
    return read_fully(source.copy_read, buffer.first(static_cast<std::size_t>(copied)));
}

read_step look_at_datagram(const input_source& source, std::span<char> buffer) noexcept {
    for (bool skipped = false;; skipped = true) {
        const ssize_t size = retrying(source.fd, POLLIN, [&] {
            return sys::peek_datagram(source.fd, buffer.data(), buffer.size());
        });
        if (size > static_cast<ssize_t>(buffer.size())) {
            return stop(read_outcome::datagram_too_long);
        }
        // Where the system cannot tell every end, a second empty datagram in a row ends the
        // input, rather than spin on an end that reads as empty datagrams for ever; what follows
        // them stays.
        if (size != 0 || sys::datagrams_ended(source.fd) ||
            (skipped && !sys::tells_datagrams_end())) {
            return step_of(size);
        }
        // An empty datagram says nothing, not even that the input ended: it is consumed and
        // skipped. Any byte read instead was another reader's next datagram.
        char byte = 0;
        if (const read_step got = read_some(source.fd, {&byte, 1}); got.stop || got.size != 0) {
            return got.stop ? got : stop(read_outcome::consumed_by_another);
        }
    }
}

// Fills the front of `file_buffer` with the input's next bytes (from a file, or a pipe whose copy
// was enlarged, up to all of it; elsewhere up to look_size; a datagram whole), consuming them
// only where they cannot be given back.
read_step look(input_source& source, std::span<char> file_buffer) noexcept {
    const std::span<char> buffer = file_buffer.first(look_size);
    switch (source.kind) {
        case input_kind::seekable:
            return read_some(source.fd, growing_look(source, file_buffer));
        case input_kind::pipe:
            if constexpr (pipes_copied) {
                return look_at_pipe(source,
                                    growing_look(source, file_buffer.first(source.copy_size)));
            }
            break;  // no pipe is copied
        case input_kind::stream_socket: {
            const std::span<char> peeked = growing_look(source, buffer);
            return step_of(retrying(source.fd, POLLIN, [&] {
                return sys::peek(source.fd, peeked.data(), peeked.size());
            }));
        }
        case input_kind::datagrams:
            return look_at_datagram(source, buffer);
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            return read_some(source.fd, buffer.first(1));
    }
    return step_of(-EINVAL);
}

// Checks what a consuming read gave against what was looked at: a reader that takes no turn may
// have consumed those bytes in between. Equal bytes from elsewhere in the input pass: only the
// turn makes the consume exact.
read_step check_consumed(const read_step& got, std::span<const char> consumed,
                         std::span<const char> looked) noexcept {
    if (got.stop) {
        return got;
    }
    const std::span<const char> given = consumed.first(got.size);
    if (!std::equal(given.begin(), given.end(), looked.begin(), looked.end())) {
        return stop(read_outcome::consumed_by_another);
    }
    return got;
}

// Consumes from the input the bytes, of those looked at, that the scanner took.
read_step consume(const input_source& source, std::span<const char> looked,
                  std::size_t taken) noexcept {
    // Not on the stack, as the look's buffer.
    static std::array<char, file_look_size> consumed;
    switch (source.kind) {
        case input_kind::seekable:
            // The bytes after the date were read: the offset moves back over them.
            if (taken < looked.size()) {
                const off_t moved =
                    sys::lseek(source.fd, -static_cast<off_t>(looked.size() - taken), SEEK_CUR);
                if (moved < 0) {
                    return stop(read_outcome::seek_error, static_cast<int>(-moved));
                }
            }
            return gave(taken);
        case input_kind::pipe:
        case input_kind::stream_socket: {
            const std::span<char> into = std::span(consumed).first(taken);
            return check_consumed(read_fully(source.fd, into), into, looked.first(taken));
        }
        case input_kind::datagrams:
            // One read gives one datagram, whole: what the date did not need of it goes too.
            if (taken == 0) {
                return gave(0);
            }
            return check_consumed(read_some(source.fd, consumed), consumed, looked);
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            return gave(taken);  // consumed as they were read
    }
    return gave(0);
}

// Reads the terminal up to the end of the current line, so that the lines typed after it stay
// for the next reader; gives the last byte read, or 0 for none. The end of input or an error
// leaves the date as it was read.
char finish_line(const input_source& source) noexcept {
    char last = '\0';
    for (char byte = 0; read_some(source.fd, {&byte, 1}).size == 1;) {
        last = byte;
        if (is_line_end(source, byte)) {
            break;
        }
    }
    return last;
}

bool is_typed(const input_source& source) noexcept {
    return source.kind == input_kind::terminal;
}

}  // namespace

read_result read_date(int fd) noexcept {
    struct stat status {};
    if (const int error = sys::fstat(fd, status); error < 0) {
        return {read_outcome::read_error, {}, -error, typed_line::no_terminal};
    }
    input_source source = open_source(fd, status);
    // Runs that share a pipe or a socket take turns at it, from the first look until the date is
    // consumed; where no turn can be had, the consume's check is all there is.
    sys::turn turn;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        static_cast<void>(sys::take_turn(fd, status.st_mode & S_IFMT, turn));
    }
    // Not on the stack: its limit (ulimit -s) may leave it small, and a large frame would be
    // probed page by page under stack clash protection.
    static std::array<char, file_look_size> buffer;
    const read_result result = read_through(source, std::span(buffer));
    sys::give_turn(fd, turn);
    close_source(source);
    return result;
}
