// SPDX-License-Identifier: MIT
// Reads the date from standard input, consuming no more of it than the date needs.
#pragma once

#include "entered_date.hpp"

#include <cstdint>

enum class read_outcome : std::uint8_t {
    date,                 // all three numbers were read
    no_date,              // the input ended or stopped fitting the pattern before the third number
    out_of_range,         // a number lies outside the signed 32-bit range
    read_error,           // the input could not be read
    seek_error,           // the bytes after the date could not be given back to a file
    datagram_too_long,    // a datagram is too long to look at whole; it stays unread
    consumed_by_another,  // another reader consumed bytes that this one had looked at
};

// Where the typing left the terminal's line, for the screen to start the answer below it.
enum class typed_line : std::uint8_t {
    no_terminal,  // the input is no terminal
    empty,        // the terminal handed over no byte: its echo shows nothing
    ended,        // the last byte read at the terminal was a line feed, which the echo ends
    left_open,    // the reading at the terminal stopped inside a line, or at another line end
};

struct read_result {
    read_outcome outcome;
    entered_date date;  // the date read, when outcome is read_outcome::date
    int error;          // the error number of a read or seek error; else 0
    typed_line line;
};

// Reads one date from `fd` by the pattern "%d /%d /%d", consuming no more of the input than
// the date needs where the kind of input allows: from a file, the rest stays at the file offset;
// from a pipe or a stream socket, only the date's bytes are consumed; from a datagram socket,
// the datagrams the date lies in; from a terminal, the rest of the date's line goes with it, and
// the lines after it stay.
[[nodiscard]] read_result read_date(int fd) noexcept;
