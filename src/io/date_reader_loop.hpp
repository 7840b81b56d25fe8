// SPDX-License-Identifier: MIT
// The reading that every system shares: look at the input, feed the scanner what was looked at,
// consume what it took, and at a terminal finish the date's line. Each system's reader says only
// how its kinds of input are looked at and consumed.
#pragma once

#include "date_reader.hpp"
#include "date_scanner.hpp"

#include <cstddef>
#include <optional>
#include <span>

// Why reading stops before the scanner has settled.
struct read_failure {
    read_outcome outcome;
    int error = 0;  // the system's error number, where a call failed
};

// The bytes that a look found at the front of the buffer (none at the end of the input), or why
// reading stops.
struct look_result {
    std::size_t size = 0;
    std::optional<read_failure> failure;
};

// A call's result as a look: its size, or minus the error number of a read that failed.
[[nodiscard]] constexpr look_result looked_from(std::ptrdiff_t result) noexcept {
    if (result < 0) {
        return {0, read_failure{read_outcome::read_error, static_cast<int>(-result)}};
    }
    return {static_cast<std::size_t>(result), std::nullopt};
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
// end-of-line character or a raw carriage return leaves the screen's line open.
[[nodiscard]] constexpr typed_line line_at(bool typed, char last_read) noexcept {
    if (!typed) {
        return typed_line::not_typed;
    }
    switch (last_read) {
        case '\0':
            return typed_line::nothing;
        case '\n':
            return typed_line::ended;
        default:
            return typed_line::left_open;
    }
}

// Reads one date from `source` through `buffer`. A source offers, found by its type:
//   look(source, buffer) -> look_result: the input's next bytes, consumed only where they
//       cannot be given back;
//   consume(source, looked, taken) -> std::optional<read_failure>: consumes, of the bytes
//       looked at, the `taken` that the scanner took;
//   is_typed(source): the input is a terminal, read one byte at a time;
//   is_line_end(source, byte): the byte ends a typed line;
//   finish_line(source) -> char: reads the rest of the typed line, and gives the last byte
//       read (its line end, unless the end of input or an error came first), or 0 for none.
template <typename Source>
[[nodiscard]] read_result read_through(Source& source, std::span<char> buffer) noexcept {
    const bool typed = is_typed(source);
    char last_read = '\0';  // at a terminal, what its echo shows last
    const auto failed = [&](const read_failure& failure) {
        return read_result{failure.outcome, {}, failure.error, line_at(typed, last_read)};
    };
    date_scanner scanner;
    bool ended_input = false;
    while (!scanner.settled()) {
        const look_result found = look(source, buffer);
        if (found.failure) {
            return failed(*found.failure);
        }
        if (found.size == 0) {
            scanner.end_of_input();
            ended_input = true;
            break;
        }
        const std::span<const char> looked = buffer.first(found.size);
        const std::size_t taken = scanner.feed({looked.data(), looked.size()});
        last_read = looked.back();
        if (const std::optional<read_failure> failure = consume(source, looked, taken)) {
            return failed(*failure);
        }
    }
    // At a terminal the rest of the date's line goes with it, and the lines after it stay.
    if (typed && !ended_input && !is_line_end(source, last_read)) {
        if (const char last = finish_line(source); last != '\0') {
            last_read = last;
        }
    }
    return {outcome_of(scanner.outcome()), scanner.date(), 0, line_at(typed, last_read)};
}
