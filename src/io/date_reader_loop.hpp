// SPDX-License-Identifier: MIT
// The reading that every system shares: look at the input, feed the scanner what was looked at,
// consume what it took, and at a terminal finish the date's line; and the steps of a consume that
// both systems' readers take alike. Each system's reader says only how its kinds of input are
// looked at and consumed.
#pragma once

#include "byte_runs.hpp"
#include "date_reader.hpp"
#include "date_scanner.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>

// The most that one look takes from a pipe (as its copy is opened) or a socket, and the longest
// datagram that is looked at whole.
constexpr std::size_t look_size = std::size_t{64} * 1024;
// A file is looked at in larger reads: through a long run they are most of what the program
// costs, fewer of them cost less, and moving the offset back costs the same however far.
constexpr std::size_t file_look_size = 4 * look_size;

// Looks grow: the first takes half a page, each later one four times the last, up to `most`, so
// that a short input touches no more of the buffer than it fills (each page touched is a page
// fault) and a long one soon reads as much at a time as before. Less than a page, since the
// buffer need not start at a page's start (the start-up's data lies before it), and a look of a
// whole page would touch two.
constexpr std::size_t first_look_size = 2048;
[[nodiscard]] constexpr std::size_t grown_look_size(std::size_t last, std::size_t most) noexcept {
    return std::min(last == 0 ? first_look_size : 4 * last, most);
}

// What a step of the reading gives: the bytes it looked at or consumed, or why the reading stops
// there before the scanner has settled.
struct read_step {
    std::size_t size = 0;
    std::optional<read_outcome> stop;
    int error = 0;  // the system's error number, where a call failed
    // The input can take no more until some is consumed: its writer waits for room, so what the
    // scanner took must go before the next look.
    bool full = false;
    // The input's bytes come in packets, and a consume takes the packet it ends in whole: none
    // of the bytes looked at can be consumed in part.
    bool in_packets = false;
};

// A step that gave `size` bytes.
[[nodiscard]] constexpr read_step gave(std::size_t size) noexcept {
    return {size, std::nullopt, 0, false, false};
}

// A call's result as a step: its size, or minus the error number of a read that failed.
[[nodiscard]] constexpr read_step step_of(std::ptrdiff_t result) noexcept {
    if (result < 0) {
        return {0, read_outcome::read_error, static_cast<int>(-result), false, false};
    }
    return gave(static_cast<std::size_t>(result));
}

// A step at which the reading stops with `outcome`, and `error` where a call failed.
[[nodiscard]] constexpr read_step stopping(read_outcome outcome, int error = 0) noexcept {
    return {0, outcome, error, false, false};
}

// Fills `buffer` by `read_some(part) -> read_step` as far as the input goes: a read may give
// fewer bytes than asked for, and the input may end first.
template <typename ReadSome>
[[nodiscard]] read_step read_fully_by(std::span<char> buffer, ReadSome read_some) noexcept {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const read_step got = read_some(buffer.subspan(filled));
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

// Checks what a consuming read gave, `got` into `consumed`, against what was looked at: a reader
// that takes no turn may have consumed those bytes in between. Equal bytes from elsewhere in the
// input pass: only the turn makes the consume exact.
[[nodiscard]] inline read_step check_consumed(const read_step& got, std::span<const char> consumed,
                                              std::span<const char> looked) noexcept {
    if (got.stop) {
        return got;
    }
    const std::span<const char> given = consumed.first(got.size);
    if (!std::equal(given.begin(), given.end(), looked.begin(), looked.end())) {
        return stopping(read_outcome::consumed_by_another);
    }
    return got;
}

[[nodiscard]] constexpr read_outcome outcome_of(scan_outcome scanned) noexcept {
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

// Only a line feed moves the echo to a line of its own: a line ended by the terminal's own
// end-of-line character or a raw carriage return leaves the screen's line open. A NUL is a byte
// like any other.
[[nodiscard]] constexpr typed_line line_at(bool typed, std::optional<char> last_read) noexcept {
    if (!typed) {
        return typed_line::no_terminal;
    }
    if (!last_read) {
        return typed_line::empty;
    }
    return *last_read == '\n' ? typed_line::ended : typed_line::left_open;
}

// What a source of the date offers, each found by the source's type:
template <typename Source>
concept date_source = requires(Source& source, std::span<char> buffer, std::span<const char> looked,
                               std::size_t count, char byte) {
    // The input's front into `buffer`, whose first `count` bytes (held) the last look gave and
    // are not consumed yet: more bytes than those, waiting for them, or `held` once the input
    // has ended or is full.
    { look(source, buffer, count) } -> std::same_as<read_step>;
    // Whether what the scanner took of each look goes before the scanner has settled: where a
    // look consumes as it reads, or where the source cannot hold those bytes for the next look.
    { consumes_each_look(source) } -> std::same_as<bool>;
    // Consumes, of the bytes looked at, the `count` that the scanner took, in one step.
    { consume(source, looked, count) } -> std::same_as<read_step>;
    // The input is a terminal, read one byte at a time.
    { is_typed(source) } -> std::same_as<bool>;
    // The byte ends a typed line.
    { is_line_end(source, byte) } -> std::same_as<bool>;
    // The next byte typed, none at the end of input or on an error.
    { typed_byte(source) } -> std::same_as<std::optional<char>>;
};

// Reads the terminal up to the end of the current line, so that the lines typed after it stay
// for the next reader; gives the last byte read (its line end, unless the end of input or an
// error came first), if any. The end of input or an error leaves the date as it was read.
template <date_source Source>
[[nodiscard]] std::optional<char> finish_line(Source& source) noexcept {
    std::optional<char> last;
    while (const std::optional<char> typed = typed_byte(source)) {
        last = typed;
        if (is_line_end(source, *typed)) {
            break;
        }
    }
    return last;
}

// Reads one date from `source` through `buffer`. Where a source holds its bytes, the date goes
// in one consume once the scanner has settled, so a run that stops before that has consumed none
// of it.
template <date_source Source>
[[nodiscard]] read_result read_through(Source& source, std::span<char> buffer) noexcept {
    const bool typed = is_typed(source);
    std::optional<char> last_read;  // at a terminal, what its echo shows last
    const auto stopped = [&](const read_step& step) {
        return read_result{*step.stop, {}, step.error, line_at(typed, last_read)};
    };
    date_scanner scanner;
    std::size_t held = 0;    // taken by the scanner, not consumed yet: the front of every look
    std::size_t blanks = 0;  // of those held, the blanks before the date
    std::size_t looked = 0;
    // Once a date has outgrown what the input holds, the rest of it goes as it is looked at: a
    // look that waited for room to be made would only slow the writer.
    bool outgrown = false;
    bool ended_input = false;
    while (!scanner.settled()) {
        const read_step found = look(source, buffer, held);
        if (found.stop) {
            return stopped(found);
        }
        if (found.size <= held && !found.full) {
            scanner.end_of_input();
            ended_input = true;
            break;
        }
        if (found.size > held) {
            looked = found.size;
            const std::span<const char> fresh = buffer.subspan(held, looked - held);
            const std::size_t taken = scanner.feed({fresh.data(), fresh.size()});
            if (blanks == held) {  // nothing but blanks held: the date may begin here
                blanks += run_length(byte_kind::space, {fresh.data(), taken});
            }
            held += taken;
            last_read = fresh.back();
        }
        // A full input gives up the blanks before the date first: that makes room for the rest
        // of it, and the date itself outgrows the input only where it fills it alone.
        const bool blanks_first = found.full && blanks != 0 && !found.in_packets;
        outgrown = outgrown || (found.full && !blanks_first);
        std::size_t going = 0;
        if (!scanner.settled()) {
            going = outgrown || consumes_each_look(source) ? held : blanks_first ? blanks : 0;
        }
        if (going != 0) {
            if (const read_step consumed = consume(source, buffer.first(looked), going);
                consumed.stop) {
                return stopped(consumed);
            }
            // The bytes still held are the front of the next look.
            const std::span<const char> kept = buffer.subspan(going, held - going);
            std::copy(kept.begin(), kept.end(), buffer.begin());
            looked -= going;
            held -= going;
            blanks = 0;
        }
    }
    if (held != 0) {
        if (const read_step consumed = consume(source, buffer.first(looked), held); consumed.stop) {
            return stopped(consumed);
        }
    }
    // At a terminal the rest of the date's line goes with it, and the lines after it stay.
    if (typed && !ended_input && !is_line_end(source, *last_read)) {
        if (const std::optional<char> last = finish_line(source)) {
            last_read = last;
        }
    }
    return {outcome_of(scanner.outcome()), scanner.date(), 0, line_at(typed, last_read)};
}
