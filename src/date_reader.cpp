// SPDX-License-Identifier: MIT
// Input is looked at up to 64 KiB at a time, and whatever the date did not need is left in place
// by the means the kind of input offers: the file offset, a copy of a pipe's bytes, a peek at a
// socket. A terminal is read one byte at a time, to the end of the date's line and no further.
#include "date_reader.hpp"

#include "date_scanner.hpp"
#include "retrying.hpp"
#include "system/system.hpp"

#include <array>
#include <cerrno>
#include <poll.h>
#include <span>
#include <unistd.h>

namespace {

constexpr std::size_t look_size = std::size_t{64} * 1024;

enum class input_kind : std::uint8_t {
    seekable,        // given back by moving the offset
    terminal,        // one byte at a time; the rest of the date's line goes
    pipe,            // looked at with tee(2) and consumed as far as the date goes
    socket,          // looked at with MSG_PEEK and consumed as far as the date goes
    byte_at_a_time,  // anything else: consumed as read, so at most one byte too many
};

struct input_source {
    int fd;
    input_kind kind;
    // The pipe that tee(2) copies the input's bytes into, so they can be read without
    // consuming them.
    int copy_read = -1;
    int copy_write = -1;
};

ssize_t read_some(int fd, std::span<char> buffer) noexcept {
    return retrying(fd, POLLIN, [&] { return sys::read(fd, buffer.data(), buffer.size()); });
}

// Keeps the standard streams' numbers free: a pipe opened while one of them is closed would
// otherwise stand in for it.
int above_standard_streams(int fd) noexcept {
    if (fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = sys::duplicate_at_least(fd, STDERR_FILENO + 1);
    sys::close(fd);
    return moved;
}

// Opens the pipe that tee(2) copies into. Where the soft limit on descriptors leaves none free,
// the hard limit may: it is lifted for that, rather than read the pipe a byte at a time.
int open_copy_pipe(std::array<int, 2>& ends) noexcept {
    const int opened = sys::pipe(ends);
    if (opened == -EMFILE && sys::lift_descriptor_limit() == 0) {
        return sys::pipe(ends);
    }
    return opened;
}

// Enter gives a line feed, or a carriage return where the terminal does not translate it.
constexpr bool is_line_end(char byte) noexcept {
    return byte == '\n' || byte == '\r';
}

input_source open_source(int fd, const struct stat& status) noexcept {
    // Only a character device can be a terminal; other kinds skip the question.
    if (S_ISCHR(status.st_mode) && sys::is_terminal(fd)) {
        return {fd, input_kind::terminal};
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        return {fd, input_kind::seekable};
    }
    if (S_ISSOCK(status.st_mode)) {
        return {fd, input_kind::socket};
    }
    std::array<int, 2> copy{};
    if (S_ISFIFO(status.st_mode) && sys::has_tee() && open_copy_pipe(copy) == 0) {
        return {fd, input_kind::pipe, above_standard_streams(copy[0]),
                above_standard_streams(copy[1])};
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

// Fills all of `buffer` from `fd`, for bytes known to be there; 0, or minus the error number
// (an end of input before them means they have gone).
ssize_t read_exactly(int fd, std::span<char> buffer) noexcept {
    while (!buffer.empty()) {
        const ssize_t got = read_some(fd, buffer);
        if (got <= 0) {
            return got == 0 ? -EIO : got;
        }
        buffer = buffer.subspan(static_cast<std::size_t>(got));
    }
    return 0;
}

ssize_t look_at_pipe(input_source& source, std::span<char> buffer) noexcept {
    const ssize_t copied = retrying(
        source.fd, POLLIN, [&] { return sys::tee(source.fd, source.copy_write, buffer.size()); });
    if (copied < 0) {
        source.kind = input_kind::byte_at_a_time;  // no tee(2) for this pipe
        return read_some(source.fd, buffer.first(1));
    }
    // Where the input's writer sends packets (O_DIRECT), the copy holds them as packets too and
    // each read gives one of them: all of it is read, so the next look starts afresh.
    const ssize_t error =
        read_exactly(source.copy_read, buffer.first(static_cast<std::size_t>(copied)));
    return error < 0 ? error : copied;
}

// Fills the front of `buffer` with the input's next bytes, consuming them only where they
// cannot be given back; 0 at the end of the input, minus the error number on failure.
ssize_t look(input_source& source, std::span<char> buffer) noexcept {
    switch (source.kind) {
        case input_kind::seekable:
            return read_some(source.fd, buffer);
        case input_kind::pipe:
            return look_at_pipe(source, buffer);
        case input_kind::socket:
            return retrying(source.fd, POLLIN,
                            [&] { return sys::peek(source.fd, buffer.data(), buffer.size()); });
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            return read_some(source.fd, buffer.first(1));
    }
    return -EINVAL;
}

// Consumes from the input the bytes, of those looked at, that the scanner took; 0, or minus the
// error number.
ssize_t consume(const input_source& source, std::span<char> looked, std::size_t taken) noexcept {
    switch (source.kind) {
        case input_kind::seekable:
            // The bytes after the date were read: the offset is moved back over them, and a
            // move that fails leaves them read.
            if (taken < looked.size()) {
                (void)sys::lseek(source.fd, -static_cast<off_t>(looked.size() - taken), SEEK_CUR);
            }
            return 0;
        case input_kind::pipe:
        case input_kind::socket:
            return read_exactly(source.fd, looked.first(taken));
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            return 0;
    }
    return 0;
}

// Reads the terminal up to the end of the current line, so that the lines typed after it stay
// for the next reader; gives whether a line end was read (not the end of input or an error,
// which leave the date as it was read).
bool finish_line(const input_source& source) noexcept {
    char byte = 0;
    while (read_some(source.fd, {&byte, 1}) == 1) {
        if (is_line_end(byte)) {
            return true;
        }
    }
    return false;
}

read_outcome outcome_of(scan_outcome scanned) noexcept {
    switch (scanned) {
        case scan_outcome::complete:
            return read_outcome::date;
        case scan_outcome::out_of_range:
            return read_outcome::out_of_range;
        case scan_outcome::needs_more:  // a finished read has settled the scanner
        case scan_outcome::mismatch:
            break;
    }
    return read_outcome::no_date;
}

typed_line line_at(const input_source& source, bool ended_line) noexcept {
    if (source.kind != input_kind::terminal) {
        return typed_line::not_typed;
    }
    return ended_line ? typed_line::ended : typed_line::left_open;
}

read_result failed_read(const input_source& source, ssize_t error) noexcept {
    return {read_outcome::read_error, {}, static_cast<int>(-error), line_at(source, false)};
}

read_result scan_source(input_source& source) noexcept {
    date_scanner scanner;
    bool ended_line = false;
    bool ended_input = false;
    // Not on the stack: the program runs in a stack of a few KiB, and a large frame would be
    // probed page by page under stack clash protection.
    static std::array<char, look_size> buffer;
    while (!scanner.settled()) {
        const ssize_t got = look(source, buffer);
        if (got < 0) {
            return failed_read(source, got);
        }
        if (got == 0) {
            scanner.end_of_input();
            ended_input = true;
            break;
        }
        const std::span<char> looked = std::span(buffer).first(static_cast<std::size_t>(got));
        const std::size_t taken = scanner.feed({looked.data(), looked.size()});
        ended_line = is_line_end(looked.back());
        if (const ssize_t error = consume(source, looked, taken); error < 0) {
            return failed_read(source, error);
        }
    }
    if (source.kind == input_kind::terminal && !ended_line && !ended_input) {
        ended_line = finish_line(source);
    }
    return {outcome_of(scanner.outcome()), scanner.date(), 0, line_at(source, ended_line)};
}

}  // namespace

read_result read_date(int fd) noexcept {
    struct stat status {};
    if (const int error = sys::fstat(fd, status); error < 0) {
        return {read_outcome::read_error, {}, -error, typed_line::not_typed};
    }
    input_source source = open_source(fd, status);
    const read_result result = scan_source(source);
    close_source(source);
    return result;
}
