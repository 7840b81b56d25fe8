// SPDX-License-Identifier: MIT
// Where the answer or a message starts on the screen: on a line of its own, never glued to the
// prompt or to the typing that a terminal echoed.
#pragma once

#include "date_reader.hpp"

// Before a message: ends the prompt's line when standard output is a terminal and the typing,
// `line`, did not end it there.
void start_message_line(typed_line line) noexcept;

// Before the answer: ends the line that the typing left open, when standard output is the
// terminal that echoed it; the answer follows a line typed to its end at once.
void start_answer_line(typed_line line) noexcept;
