// SPDX-License-Identifier: MIT
// 04-date: asks for a date typed as mm/dd/yy and answers with the long dating formula.
#include "date_reader.hpp"
#include "dated_line.hpp"
#include "output_stream.hpp"
#include "platform.hpp"
#include "standard_streams.hpp"

#include <cstdlib>
#include <string_view>

namespace {

// Writes "04-date: what[: system's text]" to standard error and gives the exit status.
int fail(std::string_view what, int error = 0) noexcept {
    output_stream message(standard_error);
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

// What the message says for each way a read can end without a date.
std::string_view refusal(read_outcome outcome) noexcept {
    switch (outcome) {
        case read_outcome::read_error:
            return "read error";
        case read_outcome::seek_error:
            return "seek error";
        case read_outcome::out_of_range:
            return "number out of range";
        case read_outcome::datagram_too_long:
            return "datagram too long";
        case read_outcome::consumed_by_another:
            return "input consumed by another reader";
        case read_outcome::date:
        case read_outcome::no_date:
            break;
    }
    return "expected a date as mm/dd/yy";
}

}  // namespace

int main() {
    output_stream prompt(standard_output);
    prompt.put("Enter date (mm/dd/yy):");
    // A driver may wait for the prompt before it types, also when standard output is a pipe.
    if (const int error = prompt.flush(); error != 0) {
        return fail("write error", error);
    }

    const read_result read = read_date(standard_input);
    if (read.outcome != read_outcome::date) {
        start_message_line(read.line);
        return fail(refusal(read.outcome), read.error);
    }

    start_answer_line(read.line);
    // The dated line is put piece by piece into the stream, which sends it out in one write.
    output_stream answer(standard_output);
    put_dated_line(read.date, answer);
    if (const int error = answer.flush(); error != 0) {
        return fail("write error", error);
    }
    return EXIT_SUCCESS;
}
