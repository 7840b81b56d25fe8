// SPDX-License-Identifier: MIT
// 04-date: asks for a date typed as mm/dd/yy and answers with the long dating formula.
#include "date_input.hpp"
#include "dated_line.hpp"
#include "error_text.hpp"
#include "output_stream.hpp"
#include "system/system.hpp"

#include <cstdlib>
#include <unistd.h>

namespace {

// Ends the line that the prompt and the typing left open on the terminal.
void end_screen_line() noexcept {
    output_stream line_break(STDOUT_FILENO);
    line_break.put("\n");
    (void)line_break.flush();  // a screen that cannot be written shows no glued line either
}

// Writes "04-date: what[: system's text]" on a line of its own and gives the exit status.
// `screen_line_open` says the prompt still stands unfinished on the terminal.
int fail(std::string_view what, int error, bool screen_line_open) noexcept {
    if (screen_line_open) {
        end_screen_line();
    }
    output_stream message(STDERR_FILENO);
    message.put("04-date: ");
    message.put(what);
    if (error != 0) {
        message.put(": ");
        if (const std::string_view text = error_text(error); !text.empty()) {
            message.put(text);
        } else {
            message.put("Unknown error ");
            message.put_number(error);
        }
    }
    message.put("\n");
    (void)message.flush();  // with standard error gone, there is nowhere left to tell
    return EXIT_FAILURE;
}

// Asked only on the way out with a message: a run that succeeds needs no terminal check.
bool prompt_line_open(const date_reading& reading) noexcept {
    return !reading.ended_line && sys::is_terminal(STDOUT_FILENO);
}

// Whether standard output is the terminal that echoed the typing, so that a date ended without
// Enter left the echo unfinished on the same screen the answer goes to.
bool echo_line_open(const date_reading& reading) noexcept {
    if (!reading.at_terminal || reading.ended_line) {
        return false;
    }
    struct stat input {};
    struct stat output {};
    return sys::fstat(STDIN_FILENO, input) == 0 && sys::fstat(STDOUT_FILENO, output) == 0 &&
           S_ISCHR(output.st_mode) && output.st_rdev == input.st_rdev;
}

}  // namespace

int main() {
    output_stream prompt(STDOUT_FILENO);
    prompt.put("Enter date (mm/dd/yy):");
    // A driver may wait for the prompt before it types, also when standard output is a pipe.
    if (const int error = prompt.flush(); error != 0) {
        return fail("write error", error, false);
    }

    const date_reading reading = read_date(STDIN_FILENO);
    if (reading.read_error != 0) {
        return fail("read error", reading.read_error, prompt_line_open(reading));
    }
    switch (reading.outcome) {
        case scan_outcome::complete:
            break;
        case scan_outcome::out_of_range:
            return fail("number out of range", 0, prompt_line_open(reading));
        case scan_outcome::needs_more:
        case scan_outcome::mismatch:
            return fail("expected a date as mm/dd/yy", 0, prompt_line_open(reading));
    }

    if (echo_line_open(reading)) {
        end_screen_line();
    }
    if (const int error = write_dated_line(reading.date); error != 0) {
        return fail("write error", error, false);
    }
    return EXIT_SUCCESS;
}
