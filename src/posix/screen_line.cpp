// SPDX-License-Identifier: MIT
// A terminal holds the prompt and the echo of the typing on one line until a line end is typed,
// so what the program writes next may have to end that line first.
#include "output_stream.hpp"
#include "platform.hpp"
#include "standard_streams.hpp"
#include "system/system.hpp"

namespace {

void end_screen_line(int fd) noexcept {
    output_stream line_break(fd);
    line_break.put("\n");
    (void)line_break.flush();  // a screen that cannot be written shows no glued line either
}

// Whether standard output is the terminal that the input is, by whatever path (/dev/tty, say),
// so that the echo of the typing went to the screen the answer goes to.
bool output_is_input_terminal() noexcept {
    return sys::same_terminal(standard_input, standard_output);
}

}  // namespace

void start_message_line(typed_line line) noexcept {
    // Asked only on the way out with a message: a run that succeeds needs no terminal check.
    // A line typed to its end at another terminal leaves the prompt's line open. With standard
    // output elsewhere, an echo left open is ended where the message goes.
    if (sys::is_terminal(standard_output) &&
        !(line == typed_line::ended && output_is_input_terminal())) {
        end_screen_line(standard_output);
    } else if (line == typed_line::left_open &&
               sys::same_terminal(standard_input, standard_error)) {
        end_screen_line(standard_error);
    }
}

void start_answer_line(typed_line line) noexcept {
    if (line == typed_line::left_open && output_is_input_terminal()) {
        end_screen_line(standard_output);
    }
}
