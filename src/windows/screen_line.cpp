// SPDX-License-Identifier: MIT
// The console holds the prompt and the echo of the typing on one line until Enter, so what the
// program writes next may have to end that line first, as on a terminal elsewhere.
#include "handles.hpp"
#include "output_stream.hpp"
#include "platform.hpp"
#include "standard_streams.hpp"

namespace {

void end_screen_line() noexcept {
    output_stream line_break(standard_output);
    line_break.put("\n");
    (void)line_break.flush();  // a screen that cannot be written shows no glued line either
}

bool output_is_console() noexcept {
    return windows::is_console(windows::handle_of(standard_output));
}

}  // namespace

void start_message_line(typed_line line) noexcept {
    if (line != typed_line::ended && output_is_console()) {
        end_screen_line();
    }
}

void start_answer_line(typed_line line) noexcept {
    // A process has one console: when both streams are it, the typing was echoed where the
    // answer goes.
    if (line == typed_line::left_open && output_is_console() &&
        windows::is_console(windows::handle_of(standard_input))) {
        end_screen_line();
    }
}
