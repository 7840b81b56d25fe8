// SPDX-License-Identifier: MIT
// Reads the date from standard input, taking no more of it than the date needs.
#pragma once

#include "date_scanner.hpp"

struct date_reading {
    scan_outcome outcome;
    entered_date date;  // complete only when outcome is scan_outcome::complete
    int read_error;     // the error number of a failed read; 0 when reading worked
    bool ended_line;    // the input is a terminal and what was read of it ended with a line break
};

// Reads one date from `fd` by the pattern "%d /%d /%d". From a seekable file, whatever follows
// the date stays at the file offset for the next reader; from a terminal, the rest of the typed
// line goes with the date.
[[nodiscard]] date_reading read_date(int fd) noexcept;
