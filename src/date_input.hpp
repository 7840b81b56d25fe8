// SPDX-License-Identifier: MIT
// Reads the date from standard input, taking no more of it than the date needs.
#pragma once

#include "date_scanner.hpp"

struct date_reading {
    scan_outcome outcome;
    entered_date date;  // complete only when outcome is scan_outcome::complete
    int read_error;     // the error number of a failed read; 0 when reading worked
    bool at_terminal;   // the input is a terminal
    bool ended_line;    // at a terminal, the last byte read ended a line
};

// Reads one date from `fd` by the pattern "%d /%d /%d", taking no more of the input than the
// date needs where the kind of input allows: from a file, the rest stays at the file offset;
// from a pipe or a socket, only the date's bytes are taken; from a terminal, the rest of the
// date's line goes with it, and the lines after it stay.
[[nodiscard]] date_reading read_date(int fd) noexcept;
