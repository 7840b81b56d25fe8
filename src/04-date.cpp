// 04-date: asks for a date typed as mm/dd/yy and answers with the long dating formula.
#include "date_input.hpp"
#include "dated_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Writes "04-date: what[: system's text]" on a line of its own and gives the exit status.
// `screen_line_open` says the prompt still stands unfinished on the terminal.
int fail(const char* what, int error, bool screen_line_open) noexcept {
    if (screen_line_open) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    if (error != 0) {
        std::fprintf(stderr, "04-date: %s: %s\n", what, std::strerror(error));
    } else {
        std::fprintf(stderr, "04-date: %s\n", what);
    }
    return EXIT_FAILURE;
}

int fail_write() noexcept {
    return fail("write error", errno, false);
}

// Asked only on the way out with a message: a run that succeeds needs no terminal check.
bool prompt_line_open(const date_reading& reading) noexcept {
    return !reading.ended_line && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace

int main() {
    std::fputs("Enter date (mm/dd/yy):", stdout);
    // A driver may wait for the prompt before it types, also when standard output is a pipe.
    if (std::fflush(stdout) != 0) {
        return fail_write();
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

    write_dated_line(reading.date);
    if (std::fflush(stdout) != 0) {
        return fail_write();
    }
    return EXIT_SUCCESS;
}
