// SPDX-License-Identifier: MIT
// What each platform (src/posix/, src/windows/) supplies, and all that it supplies: reading the
// date from each kind of input (read_date, declared with what it gives in date_reader.hpp),
// writing (output_stream::flush, in output_stream.hpp), where the answer or a message starts on
// the screen, and the system's text for an error number.
#pragma once

#include "date_reader.hpp"
#include "output_stream.hpp"

#include <string_view>

// Before a message: ends the prompt's line when standard output is a terminal and the typing,
// `line`, did not end it there. The answer and messages start on a line of their own, never
// glued to the prompt or to the typing that a terminal echoed.
void start_message_line(typed_line line) noexcept;

// Before the answer: ends the line that the typing left open, when standard output is the
// terminal that echoed it; the answer follows a line typed to its end at once.
void start_answer_line(typed_line line) noexcept;

// The system's text for an error number: the C library's for every number that Linux defines
// (elsewhere, for those that POSIX.1-2008 defines), or on Windows FormatMessage's, without its
// line break and final full stop. The empty text for any other number, which the C library
// calls "Unknown error" and the number. A system that composes its texts on demand keeps the
// last one until the next call.
[[nodiscard]] std::string_view error_text(int error) noexcept;
