// SPDX-License-Identifier: MIT
// Input is looked at 2 KiB at first, then in growing looks up to 64 KiB at a time (256 KiB of a
// file; a datagram is looked at whole) without consuming it, by the means the kind of input
// offers: a read at an offset of a file, a copy of a pipe's bytes, a peek at a socket, past the
// datagrams looked at where the socket has a peek offset; the date is consumed in one step once
// it is settled, and what it did not need stays. A terminal is read one byte at a time, to the
// end of the date's line and no further.
#include "date_reader.hpp"

#include "date_reader_loop.hpp"
#include "retrying.hpp"
#include "system/system.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <span>
#include <unistd.h>

namespace {

// Whether the system layer copies a pipe's bytes without consuming them (tee(2)): one that asks
// only what POSIX.1-2008 defines does not, and there the reader names none of the calls that
// copy a pipe, and reads a pipe a byte at a time.
constexpr bool pipes_copied = !DATE_POSIX_ONLY;

enum class input_kind : std::uint8_t {
    seekable,        // read at an offset, which moves once over the date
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
    off_t offset = 0;  // of a file, where the next look starts; or minus the error of asking
    // What wakes the run when bytes arrive past those it holds, made when first needed.
    bool watch_made = false;
    int watch = -1;
    std::size_t consumed = 0;   // bytes consumed from the input
    std::size_t last_look = 0;  // the size of the last look that may grow, 0 before the first
    // A datagram socket's: the turn held at it, the bytes of the datagrams looked at and not
    // consumed and how many they are (datagram_lengths has each one's, empty ones too), and
    // whether the looks step past those (a peek offset), tried once.
    sys::turn* turn = nullptr;
    std::size_t datagram_bytes = 0;
    std::size_t datagrams_held = 0;
    bool step_tried = false;
    bool steps = false;
};

// Not on the stack, as the look's buffer: the input's front, looked at again, and what a
// consume read; the lengths of the datagrams held, and those that a consume reads in one call,
// a buffer each. Only a datagram socket touches the datagrams' arrays.
std::array<char, look_size> scratch;
std::array<std::size_t, sys::most_datagrams_at_once> datagram_lengths;
std::array<char, 2 * look_size> datagram_room;
std::array<iovec, sys::most_datagrams_at_once> datagram_buffers;
std::array<std::size_t, sys::most_datagrams_at_once> consumed_lengths;

read_step read_some(int fd, std::span<char> buffer) noexcept {
    return step_of(
        retrying(fd, POLLIN, [&] { return sys::read(fd, buffer.data(), buffer.size()); }));
}

// Fills `buffer` from `fd` as far as the input goes.
read_step read_fully(int fd, std::span<char> buffer) noexcept {
    return read_fully_by(buffer, [&](std::span<char> part) { return read_some(fd, part); });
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

// Takes the turn, lifting the soft limit on descriptors where it leaves none for the turn's.
int take_turn_at(int fd, mode_t type, sys::turn& turn) noexcept {
    const int taken = sys::take_turn(fd, type, turn);
    if constexpr (pipes_copied) {
        if (taken == -EMFILE && sys::lift_descriptor_limit() == 0) {
            return sys::take_turn(fd, type, turn);
        }
    }
    return taken;
}

input_source open_source(int fd, const struct stat& status, sys::turn& turn) noexcept {
    // Only a character device can be a terminal; other kinds skip the question.
    if (sys::line_ends ends{}; S_ISCHR(status.st_mode) && sys::terminal_line_ends(fd, ends) == 0) {
        return {fd, input_kind::terminal, -1, -1, ends};
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        // An offset that cannot be told (minus its error) is a seek error at the first look.
        input_source file{fd, input_kind::seekable};
        file.offset = sys::lseek(fd, 0, SEEK_CUR);
        return file;
    }
    if (S_ISSOCK(status.st_mode)) {
        input_source socket{
            fd, sys::carries_datagrams(fd) ? input_kind::datagrams : input_kind::stream_socket};
        socket.turn = &turn;
        return socket;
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
    for (const int fd : {source.copy_read, source.copy_write, source.watch}) {
        if (fd >= 0) {
            sys::close(fd);
        }
    }
}

bool is_line_end(const input_source& source, char byte) noexcept {
    return std::find(source.line_ends.begin(), source.line_ends.end(), byte) !=
           source.line_ends.end();
}

// Whether the run can wait for bytes past those it holds, rather than consume them to wait at
// an empty input. A pipe's copy is made as large as the input, so that the copy is full when the
// input is.
bool watches(input_source& source) noexcept {
    if (!source.watch_made) {
        source.watch_made = true;
        source.watch = sys::watch_for_more(source.fd);
        if constexpr (pipes_copied) {
            if (source.watch == -EMFILE && sys::lift_descriptor_limit() == 0) {
                source.watch = sys::watch_for_more(source.fd);
            }
            if (source.watch >= 0 && source.kind == input_kind::pipe &&
                sys::match_pipe_size(source.copy_write, source.fd) < 0) {
                sys::close(source.watch);
                source.watch = -1;
            }
        }
    }
    return source.watch >= 0;
}

// The input's front into `buffer` by `look_at_front`, which gives it from the first byte every
// time: the `held` bytes that the last look gave must be there still (a reader that takes no
// turn may have consumed them), and where nothing follows them the run waits for more, for the
// writer's end, after which the front is all there is, or until the input is full.
//
// A pipe's writer that fills the pipe in the middle of one write wakes no one, but a look shows
// the pipe full (`full_shows`): the wait for a pipe ends now and then, ever more seldom, to look
// again. A socket's writer wakes the reader at every part, but a look cannot tell a full socket,
// whose writer may wait for room that the bytes held take: a date as long as `long_date`, past
// what anyone types in one go, takes the socket to be full once nothing comes for a while.
read_step look_past_held(const input_source& source, std::span<char> buffer, std::size_t held,
                         bool full_shows, auto look_at_front) noexcept {
    if (held == 0) {
        return look_at_front(buffer);
    }
    constexpr std::size_t long_date = 256;
    constexpr int longest_wait = 3200;  // milliseconds
    int wait = 100;
    const std::span<char> front = std::span(scratch).first(buffer.size());
    for (bool writer_gone = false;;) {
        read_step found = look_at_front(front);
        if (found.stop) {
            return found;
        }
        const std::span<const char> seen_before = front.first(held);
        if (found.size < held ||
            !std::equal(seen_before.begin(), seen_before.end(), buffer.begin())) {
            return stopping(read_outcome::consumed_by_another);
        }
        if (found.size > held || writer_gone || found.full) {
            const std::span<const char> fresh = front.subspan(held, found.size - held);
            std::copy(fresh.begin(), fresh.end(), buffer.subspan(held).begin());
            return found;
        }
        const int waited =
            sys::wait_for_more(source.watch, full_shows || held >= long_date ? wait : -1);
        if (waited == -ETIMEDOUT && !full_shows) {
            found.full = true;
            return found;
        }
        if (waited == -ETIMEDOUT) {
            wait = std::min(2 * wait, longest_wait);
        } else if (waited < 0) {
            return step_of(waited);
        }
        writer_gone = waited == 1;
    }
}

// The pipe's front, copied with tee(2) and read from the copy, which leaves it in the pipe.
read_step look_at_pipe(auto& source, std::span<char> buffer, std::size_t held) noexcept {
    return look_past_held(source, buffer, held, true, [&](std::span<char> into) {
        const ssize_t copied = retrying(
            source.fd, POLLIN, [&] { return sys::tee(source.fd, source.copy_write, into.size()); });
        if (copied < 0 && held == 0) {
            source.kind = input_kind::byte_at_a_time;  // no tee(2) for this pipe
            return read_some(source.fd, into.first(1));
        }
        if (copied < 0) {
            return step_of(copied);
        }
        // The copy holds as many buffers as the input, and is as large (watches saw to it): full,
        // it shows a writer that waits for room. Only a look past held bytes asks.
        const auto size = static_cast<std::size_t>(copied);
        const bool full = size == into.size() || (held != 0 && sys::is_full(source.copy_write));
        // Where the input's writer sends packets (O_DIRECT), the copy holds them as packets too
        // and each read gives one of them: all of it is read, so the next look starts afresh. The
        // copy is this run's own, so all that was copied is there.
        read_step got = size == 0 ? gave(0) : read_some(source.copy_read, into.first(size));
        const bool in_packets = !got.stop && got.size < size;
        if (in_packets) {
            const read_step rest =
                read_fully(source.copy_read, into.subspan(got.size, size - got.size));
            got = rest.stop ? rest : gave(got.size + rest.size);
        }
        got.full = full;
        got.in_packets = in_packets;
        return got;
    });
}

read_step look_at_datagram(input_source& source, std::span<char> buffer) noexcept {
    for (bool skipped = false;; skipped = true) {
        const ssize_t size = retrying(source.fd, POLLIN, [&] {
            return sys::peek_datagram(source.fd, buffer.data(), buffer.size());
        });
        if (size > static_cast<ssize_t>(buffer.size())) {
            return stopping(read_outcome::datagram_too_long);
        }
        // Where the system cannot tell every end, a second empty datagram in a row ends the
        // input, rather than spin on an end that reads as empty datagrams for ever; what follows
        // them stays.
        if (size != 0 || sys::datagrams_ended(source.fd, 0) ||
            (skipped && !sys::tells_datagrams_end())) {
            source.datagram_bytes = size > 0 ? static_cast<std::size_t>(size) : 0;
            source.datagrams_held = size > 0 ? 1 : 0;
            datagram_lengths[0] = source.datagram_bytes;
            return step_of(size);
        }
        // An empty datagram says nothing, not even that the input ended: it is consumed and
        // skipped. Any byte read instead was another reader's next datagram.
        char byte = 0;
        if (const read_step got = read_some(source.fd, {&byte, 1}); got.stop || got.size != 0) {
            return got.stop ? got : stopping(read_outcome::consumed_by_another);
        }
    }
}

// Whether the looks step past the datagrams held, rather than consume each one first: only in a
// turn, where no other run moves the socket's peek offset, and where the socket has one.
bool steps_past_datagrams(input_source& source) noexcept {
    if (!source.step_tried) {
        source.step_tried = true;
        source.steps =
            source.turn != nullptr && source.turn->held &&
            sys::step_past_datagrams(source.fd, *source.turn, source.datagram_bytes) == 0;
    }
    return source.steps;
}

// The next datagram past the `held` bytes that the looks stepped over, into `into`, waiting for
// one where none has come: in the peek itself, or on the watch where the input does not block
// (a poll would find the held datagrams ready). 0 at the end; -EAGAIN where nothing can be
// waited on.
ssize_t peek_past_held(input_source& source, std::span<char> into, std::size_t held) noexcept {
    for (;;) {
        const ssize_t size = sys::peek_datagram(source.fd, into.data(), into.size());
        if (size != -EAGAIN && size != -EINTR) {
            return size;
        }
        if (size == -EAGAIN) {
            if (sys::datagrams_ended(source.fd, held)) {
                return 0;
            }
            if (!watches(source)) {
                return -EAGAIN;
            }
            if (const int waited = sys::wait_for_more(source.watch, -1); waited < 0) {
                return waited;
            }
        }
    }
}

// The room that consuming datagrams of `lengths` in one call takes: each one's buffer is as large
// as the largest up to it, since an empty datagram that the looks stepped past unseen (one that
// an earlier peek gave) moves every later datagram a buffer on.
std::size_t room_to_consume(std::span<const std::size_t> lengths) noexcept {
    std::size_t largest = 0;
    std::size_t room = 0;
    for (const std::size_t length : lengths) {
        largest = std::max(largest, length);
        room += largest;
    }
    return room;
}

// Holds one more datagram, of `length`, where one call can still consume all those held.
bool hold_datagram(input_source& source, std::size_t length) noexcept {
    if (source.datagrams_held == datagram_lengths.size()) {
        return false;
    }
    datagram_lengths[source.datagrams_held] = length;
    const std::span<const std::size_t> held =
        std::span(datagram_lengths).first(source.datagrams_held + 1);
    if (room_to_consume(held) > datagram_room.size()) {
        return false;
    }
    ++source.datagrams_held;
    return true;
}

// The held datagrams can be held no longer: they go before the next look, whole (in packets), and
// the looks start again at the first datagram not held.
read_step held_datagrams_go(std::size_t held) noexcept {
    read_step full = gave(held);
    full.full = true;
    full.in_packets = true;
    return full;
}

// The input's datagrams from the first held one on, the next after them into `buffer` past the
// `held` bytes. An empty one is stepped past at the next peek; a second in a row may be one that
// an older kernel never steps past, and ends the holding. So does one that does not fit beside
// the held ones, in the look or in one consume.
read_step look_past_datagrams(input_source& source, std::span<char> buffer,
                              std::size_t held) noexcept {
    const std::span<char> into = buffer.subspan(held);
    for (bool empty_before = false;; empty_before = true) {
        const ssize_t size = peek_past_held(source, into, held);
        if (size > static_cast<ssize_t>(into.size()) ||
            (size > 0 && !hold_datagram(source, static_cast<std::size_t>(size)))) {
            // What was cut short, or looked at and not held, moved the offset past what is
            // held: it starts there again.
            if (const int set = sys::step_past_datagrams(source.fd, *source.turn, held); set < 0) {
                return step_of(set);
            }
            return held_datagrams_go(held);
        }
        if (size > 0 || (size == 0 && sys::datagrams_ended(source.fd, held))) {
            source.datagram_bytes = held + static_cast<std::size_t>(size);
            return gave(source.datagram_bytes);
        }
        if (size == -EAGAIN || (size == 0 && empty_before)) {
            return held_datagrams_go(held);
        }
        if (size < 0) {
            return step_of(size);
        }
        // Where no more can be held, the empty one is one the consume steps over unseen.
        static_cast<void>(hold_datagram(source, 0));
    }
}

// The bytes of a file from its offset on, the `held` bytes that the last look gave included,
// which are there still: the offset stays.
read_step look_at_file(const input_source& source, std::span<char> buffer,
                       std::size_t held) noexcept {
    if (source.offset < 0) {
        return stopping(read_outcome::seek_error, static_cast<int>(-source.offset));
    }
    const std::span<char> fresh = buffer.subspan(held);
    read_step got = step_of(retrying(source.fd, POLLIN, [&] {
        return sys::read_at(source.fd, fresh.data(), fresh.size(),
                            source.offset + static_cast<off_t>(held));
    }));
    if (!got.stop) {
        got.full = got.size == fresh.size();
        got.size += held;
    }
    return got;
}

// The look `look_at` makes into the front of `most` that the next look takes: looks grow, so
// that a short input touches few pages of the buffer and a long one soon reads as much at a time
// as `most` holds. Each look is larger than the last, and so than the bytes held.
read_step growing_look(input_source& source, std::span<char> most, auto look_at) noexcept {
    source.last_look = grown_look_size(source.last_look, most.size());
    const std::span<char> front = most.first(source.last_look);
    read_step got = look_at(front);
    // A front filled short of the most says only that the next look grows, not that the input
    // can take no more: its bytes stay held.
    if (front.size() < most.size() && got.size == front.size()) {
        got.full = false;
    }
    return got;
}

// Fills the front of `file_buffer` with the input's front (all of it from a file, up to
// look_size elsewhere), consuming it only where it cannot be given back; the first `held` bytes
// are those the last look gave.
read_step look(input_source& source, std::span<char> file_buffer, std::size_t held) noexcept {
    const std::span<char> buffer = file_buffer.first(look_size);
    switch (source.kind) {
        case input_kind::seekable:
            return growing_look(source, file_buffer, [&](std::span<char> front) {
                return look_at_file(source, front, held);
            });
        case input_kind::pipe:
            if constexpr (pipes_copied) {
                return growing_look(source, buffer, [&](std::span<char> front) {
                    return look_at_pipe(source, front, held);
                });
            }
            break;  // no pipe is copied
        case input_kind::stream_socket:
            return growing_look(source, buffer, [&](std::span<char> front) {
                return look_past_held(source, front, held, false, [&](std::span<char> into) {
                    read_step got = step_of(retrying(source.fd, POLLIN, [&] {
                        return sys::peek(source.fd, into.data(), into.size());
                    }));
                    got.full = got.size == into.size();
                    return got;
                });
            });
        case input_kind::datagrams:
            return held != 0 && source.steps ? look_past_datagrams(source, buffer, held)
                                             : look_at_datagram(source, buffer);
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            return read_some(source.fd, buffer.first(1));
    }
    return step_of(-EINVAL);
}

// Whether what the scanner took of each look is consumed before it settles: a source that
// cannot wait for bytes past those it holds must consume them to wait at an empty input.
// Elsewhere a look consumes as it reads, or (datagrams without a peek offset) takes the next
// datagram only once this one is consumed. A full look's bytes go anyway (read_step::full).
bool consumes_each_look(input_source& source) noexcept {
    switch (source.kind) {
        case input_kind::seekable:
            return false;
        case input_kind::pipe:
        case input_kind::stream_socket:
            return !watches(source);
        case input_kind::datagrams:
            return !steps_past_datagrams(source);
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            break;
    }
    return true;
}

read_step consumed(input_source& source, const read_step& step) noexcept {
    source.consumed += step.size;
    return step;
}

// Whether a consumed datagram that is empty where the looks saw bytes is one that they stepped
// past unseen (a peek gives an empty datagram once): so it is where one after it in the same
// call has bytes, or where the input has not ended.
bool stepped_past_unseen(const input_source& source, std::span<const std::size_t> after) noexcept {
    return source.steps && (std::any_of(after.begin(), after.end(),
                                        [](std::size_t length) { return length != 0; }) ||
                            !sys::datagrams_ended(source.fd, 0));
}

// Lays out a buffer in datagram_room for each datagram of `lengths`, as room_to_consume says.
// The room is written first: a page that the call faulted in would be one more place where a
// kill pending makes the kernel give up the copy, and the datagram with it, part-way through.
std::span<iovec> buffers_for(std::span<const std::size_t> lengths) noexcept {
    std::size_t largest = 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        largest = std::max(largest, lengths[i]);
        datagram_buffers[i] = {&datagram_room[used], largest};
        used += largest;
    }
    std::fill_n(datagram_room.begin(), used, '\0');
    return std::span(datagram_buffers).first(lengths.size());
}

// Consumes the datagrams that the first `taken` bytes of those looked at lie in, in one call
// where the system layer has one (sys::consume_datagrams), each checked against its length and
// its part of the look; a datagram is read whole, so what the date did not need of the last goes
// too. An empty one that the looks stepped past unseen goes with them, and leaves as many of the
// last for a further call.
read_step consume_held_datagrams(input_source& source, std::span<const char> looked,
                                 std::size_t taken) noexcept {
    const std::span<const std::size_t> held =
        std::span(datagram_lengths).first(source.datagrams_held);
    std::size_t needed = 0;
    for (std::size_t bytes = 0; bytes < taken && needed < held.size();) {
        bytes += held[needed++];
    }
    std::size_t next = 0;  // the held datagram that the next one consumed must be
    std::size_t done = 0;  // where its bytes start in the look
    while (next < needed) {
        const std::span<iovec> buffers = buffers_for(held.subspan(next, needed - next));
        const ssize_t got = retrying(source.fd, POLLIN, [&] {
            return sys::consume_datagrams(source.fd, buffers, consumed_lengths);
        });
        if (got < 0) {
            return step_of(got);
        }
        const std::span<const std::size_t> lengths =
            std::span(consumed_lengths).first(static_cast<std::size_t>(got));
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const std::size_t length = lengths[i];
            source.consumed += length;
            if (length == 0 && held[next] != 0 &&
                stepped_past_unseen(source, lengths.subspan(i + 1))) {
                continue;
            }
            const auto* const bytes = static_cast<const char*>(buffers[i].iov_base);
            const std::span<const char> part = looked.subspan(done, held[next]);
            if (length != part.size() || !std::equal(part.begin(), part.end(), bytes)) {
                return stopping(read_outcome::consumed_by_another);
            }
            done += length;
            ++next;
        }
    }
    std::copy(held.begin() + static_cast<std::ptrdiff_t>(needed), held.end(),
              datagram_lengths.begin());
    source.datagrams_held -= needed;
    source.datagram_bytes -= std::min(done, source.datagram_bytes);
    return gave(done);
}

// Consumes from the input the bytes, of those looked at, that the scanner took, in one step.
read_step consume(input_source& source, std::span<const char> looked, std::size_t taken) noexcept {
    switch (source.kind) {
        case input_kind::seekable:
            // The looks left the offset where it was: it moves once, over the bytes taken.
            if (taken != 0) {
                const off_t moved =
                    sys::lseek(source.fd, source.offset + static_cast<off_t>(taken), SEEK_SET);
                if (moved < 0) {
                    return stopping(read_outcome::seek_error, static_cast<int>(-moved));
                }
                source.offset = moved;
            }
            return gave(taken);
        case input_kind::pipe:
        case input_kind::stream_socket: {
            const std::span<char> into = std::span(scratch).first(taken);
            return consumed(source,
                            check_consumed(read_fully(source.fd, into), into, looked.first(taken)));
        }
        case input_kind::datagrams:
            return consume_held_datagrams(source, looked, taken);
        case input_kind::terminal:
        case input_kind::byte_at_a_time:
            return gave(taken);  // consumed as they were read
    }
    return gave(0);
}

std::optional<char> typed_byte(const input_source& source) noexcept {
    if (char byte = 0; read_some(source.fd, {&byte, 1}).size == 1) {
        return byte;
    }
    return std::nullopt;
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
    // Runs that share a pipe or a socket take turns at it, from the first look until the date is
    // consumed; where no turn can be had, the consume's check is all there is. The turn comes
    // before the copy's pipe, so that a tight limit on descriptors is not spent on that first.
    sys::turn turn;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        static_cast<void>(take_turn_at(fd, status.st_mode & S_IFMT, turn));
    }
    input_source source = open_source(fd, status, turn);
    // Not on the stack: its limit (ulimit -s) may leave it small, and a large frame would be
    // probed page by page under stack clash protection.
    static std::array<char, file_look_size> buffer;
    const read_result result = read_through(source, std::span(buffer));
    close_source(source);
    sys::give_turn(fd, turn, source.consumed);
    return result;
}
