// SPDX-License-Identifier: MIT
// The Windows program as a Windows parent starts it: bytes in, the exact bytes, the exit status
// and what it left of its input out.
#include "platform.hpp"
#include "program_runner.hpp"
#include "scanf_oracle.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string prompt = "Enter date (mm/dd/yy):";
const std::string answer = "Dated this 19th day of July, 2014.\r\n";
const std::string no_date = "04-date: expected a date as mm/dd/yy\r\n";
const std::string too_large = "04-date: number out of range\r\n";

// A failure's message, with the system's own text for `error` (Wine's and Windows' differ).
std::string failure(std::string_view what, DWORD error) {
    return "04-date: " + std::string(what) + ": " +
           std::string(error_text(static_cast<int>(error))) + "\r\n";
}

std::string report(std::string_view input, const program_run& run) {
    return "input \"" + printable(input) + "\" gave status " + std::to_string(run.exit_status) +
           ", stdout \"" + printable(run.out) + "\", stderr \"" + printable(run.err) +
           "\", left \"" + printable(run.rest) + "\"";
}

TEST(WindowsProgram, AnswersOrRefusesEachInputFromAFileAndAPipe) {
    const struct {
        std::string_view what;
        std::string input;
        std::string out;  // after the prompt
        std::string err;
        std::uint32_t exit_status;
        std::string rest;
    } rows[] = {
        {"a date", "7/19/14\n", answer, "", 0, "\n"},
        {"a date on a Windows line", "7/19/14\r\n", answer, "", 0, "\r\n"},
        {"Windows line breaks within", " 7 /\r\n19\r\n/ 14", answer, "", 0, ""},
        {"leading zeros and signs", "+08/-1/-3\r\n", "Dated this -1th day of August, 20-03.\r\n",
         "", 0, "\r\n"},
        {"no such month", "13/1/20", "Dated this 1st day of , 2020.\r\n", "", 0, ""},
        {"text after the date", "7/19/14 rest\r\nmore\r\n", answer, "", 0, " rest\r\nmore\r\n"},
        {"nothing", "", "", no_date, 1, ""},
        {"an empty line", "\r\n", "", no_date, 1, ""},
        {"hyphens", "7-19-14\r\n", "", no_date, 1, "-19-14\r\n"},
        {"no year", "7/19\r\n", "", no_date, 1, ""},
        {"a carriage return alone before a slash", "7\r/19/14", answer, "", 0, ""},
        {"too large", "2147483648/1/1\r\n", "", too_large, 1, "/1/1\r\n"},
    };
    for (const input_from in : {input_from::file, input_from::pipe}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) +
                         (in == input_from::file ? " from a file" : " from a pipe"));
            const program_run run = ::run(row.input, in);
            EXPECT_EQ(run.out, prompt + row.out) << report(row.input, run);
            EXPECT_EQ(run.err, row.err) << report(row.input, run);
            EXPECT_EQ(run.exit_status, row.exit_status) << report(row.input, run);
            EXPECT_EQ(run.rest, row.rest) << report(row.input, run);
        }
    }
}

// Each input that a writer feeds as the program runs: an anonymous pipe, a pipe of messages (each
// piece one message), a pipe whose maker set it never to wait, and a TCP connection.
constexpr fed_by fed_inputs[] = {fed_by::anonymous_pipe, fed_by::message_pipe, fed_by::nowait_pipe,
                                 fed_by::tcp};

std::string fed_name(fed_by fed) {
    switch (fed) {
        case fed_by::anonymous_pipe:
            return "an anonymous pipe";
        case fed_by::message_pipe:
            return "a pipe of messages";
        case fed_by::nowait_pipe:
            return "a PIPE_NOWAIT pipe";
        case fed_by::tcp:
            return "a TCP connection";
    }
    return "?";
}

// What is left after a date followed by `after`: a stream socket is read a byte at a time, and
// the byte after the date goes with it.
std::string left(fed_by fed, std::string_view after) {
    const std::size_t gone = fed == fed_by::tcp ? 1 : 0;
    return std::string(after.substr(std::min(gone, after.size())));
}

TEST(WindowsProgram, WaitsForADateThatArrivesInPieces) {
    const struct {
        std::string_view what;
        std::vector<std::string> pieces;
        std::string out;
        std::string after;  // what follows the date
    } rows[] = {
        {"split within a number", {"7/1", "9/14 rest\r\n"}, prompt + answer, " rest\r\n"},
        {"ended only by the end of input", {"7", " / ", "19/1", "4"}, prompt + answer, ""},
        {"nothing but line breaks", {"\r\n", "\r\n"}, prompt, ""},
    };
    for (const fed_by fed : fed_inputs) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " through " + fed_name(fed));
            const program_run run = run_with_pieces(row.pieces, 100ms, fed);
            EXPECT_EQ(run.out, row.out) << report("", run);
            EXPECT_EQ(run.rest, left(fed, row.after)) << report("", run);
        }
    }
}

// Waiting for the writer takes the processor only to look again now and then: a look that
// does not wait would take it all the while.
TEST(WindowsProgram, WaitsWithoutTakingTheProcessor) {
    constexpr auto pause = 1500ms;
    for (const fed_by fed : fed_inputs) {
        SCOPED_TRACE(fed_name(fed));
        const program_run run = run_with_pieces({"7/19/14\n"}, pause, fed);
        EXPECT_EQ(run.out, prompt + answer) << report("", run);
        EXPECT_LT(run.cpu, pause / 10) << report("", run);
    }
}

// Two runs started at once on one input take turns: every date written is answered once, by
// one of them, also where equal bytes stand elsewhere in the input, a date is split across
// writes or the writer pauses; what neither needed stays.
TEST(WindowsProgram, TwoRunsOnOneInputEachAnswerADateOfTheirOwn) {
    const std::string first = "Dated this 1st day of January, 2001.\r\n";
    const std::string second = "Dated this 1st day of January, 2012.\r\n";
    const struct {
        std::string_view what;
        std::vector<std::string> pieces;
        std::chrono::milliseconds pause;
        std::string after;  // what follows the second date
    } rows[] = {
        {"equal bytes at another place", {"\n1/1/1\n1/1/12\n"}, 0ms, "\n"},
        {"split within the numbers", {"\n1/1/", "1\n1/1/1", "2 rest"}, 0ms, " rest"},
        {"a writer that pauses", {"\n1/1/1\n", "1/1/12\n"}, 50ms, "\n"},
    };
    constexpr int rounds = 8;
    for (const fed_by fed : fed_inputs) {
        for (const auto& row : rows) {
            for (int round = 0; round < rounds; ++round) {
                SCOPED_TRACE(std::string(row.what) + " through " + fed_name(fed) + ", round " +
                             std::to_string(round));
                const std::vector<program_run> runs = run_sharing(fed, row.pieces, row.pause, 2);
                std::vector<std::string> answers;
                for (const program_run& run : runs) {
                    EXPECT_EQ(run.exit_status, 0U) << report("", run);
                    EXPECT_EQ(run.err, "") << report("", run);
                    answers.push_back(run.out);
                }
                std::sort(answers.begin(), answers.end());
                EXPECT_EQ(answers, (std::vector{prompt + first, prompt + second}));
                EXPECT_EQ(runs.front().rest, left(fed, row.after));
            }
        }
    }
}

// A run that dies holding its turn gives it up, abandoned: the next run takes it and reads the
// date that follows, as far as the date goes.
TEST(WindowsProgram, ARunKilledInItsTurnDoesNotBlockTheNext) {
    const program_run run = run_after_holder_killed("7/1", "\n8/1/20\n");
    EXPECT_EQ(run.out, prompt + "Dated this 1st day of August, 2020.\r\n") << report("", run);
    EXPECT_EQ(run.err, "") << report("", run);
    EXPECT_EQ(run.exit_status, 0U) << report("", run);
    EXPECT_EQ(run.rest, "\n") << report("", run);
}

// The turn ends once the date is consumed, not when the run ends: a run whose answer cannot be
// written yet holds no one up.
TEST(WindowsProgram, ARunWhoseOutputWaitsDoesNotBlockTheNext) {
    const std::vector<program_run> runs = run_beside_blocked_holder("1/1/1\n", "1/1/12\n");
    const program_run& next = runs.front();
    EXPECT_EQ(next.out, prompt + "Dated this 1st day of January, 2012.\r\n") << report("", next);
    EXPECT_EQ(next.exit_status, 0U) << report("", next);
    EXPECT_EQ(next.rest, "\n") << report("", next);
    const program_run& holder = runs.back();
    EXPECT_EQ(holder.out, "Dated this 1st day of January, 2001.\r\n") << report("", holder);
    EXPECT_EQ(holder.exit_status, 0U) << report("", holder);
}

// Each pipe has a turn of its own: a run on a pipe that stays empty holds up no run on another.
TEST(WindowsProgram, RunsOnTwoPipesDoNotWaitForEachOther) {
    const program_run run = run_beside_silent_pipe("7/19/14\n");
    EXPECT_EQ(run.out, prompt + answer) << report("7/19/14\n", run);
    EXPECT_EQ(run.exit_status, 0U) << report("7/19/14\n", run);
    EXPECT_EQ(run.rest, "\n") << report("7/19/14\n", run);
}

// Another object under the turn's name, which anyone may make first, is refused with the one
// message, and nothing is read.
TEST(WindowsProgram, RefusesATurnThatIsNotItsMutex) {
    const std::string input = "7/19/14\n";
    const std::string refused = failure("read error", ERROR_ACCESS_DENIED);
    for (const squatter kind : {squatter::event, squatter::semaphore}) {
        SCOPED_TRACE(kind == squatter::event ? "an event" : "a semaphore");
        const program_run run = run_with_turn_taken_by(kind, input);
        EXPECT_EQ(run.out, prompt) << report(input, run);
        EXPECT_EQ(run.err, refused) << report(input, run);
        EXPECT_EQ(run.exit_status, 1U) << report(input, run);
        EXPECT_EQ(run.rest, input) << report(input, run);
    }
}

// A file is looked at in reads of 256 KiB, each given back as far as the date did not need it:
// a date in the second read, or followed by more than one read's bytes, leaves the rest at its
// place.
TEST(WindowsProgram, LeavesTheRestOfALargeFileInPlace) {
    const std::string blanks(std::size_t{300} * 1024, ' ');
    std::string after(std::size_t{300} * 1024, 'x');
    after.front() = ' ';
    after.append("\r\n");
    const struct {
        std::string_view what;
        std::string input;
    } rows[] = {
        {"a date followed by more than a read", "7/19/14" + after},
        {"a date after more than a read of blanks", blanks + "7/19/14" + after},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const program_run run = ::run(row.input, input_from::file);
        EXPECT_EQ(run.out, prompt + answer) << report("(large)", run);
        EXPECT_EQ(run.rest.size(), after.size());
        EXPECT_TRUE(run.rest == after);
    }
}

// A socket cannot be peeked at: a stream is read a byte at a time, and the byte after the date
// goes with it; a datagram socket, which one read of a byte would cut, is refused before
// anything is read, so the datagram stays whole.
TEST(WindowsProgram, ReadsASocketExactlyOrRefusesIt) {
    const std::string input = "7/19/14 rest\r\n";
    const program_run stream = ::run(input, input_from::stream_socket);
    EXPECT_EQ(stream.out, prompt + answer) << report(input, stream);
    EXPECT_EQ(stream.exit_status, 0U) << report(input, stream);
    EXPECT_EQ(stream.rest, "rest\r\n") << report(input, stream);
    const program_run datagram = ::run(input, input_from::datagram_socket);
    EXPECT_EQ(datagram.out, prompt) << report(input, datagram);
    const std::string cut = failure("read error", ERROR_MORE_DATA);
    EXPECT_EQ(datagram.err, cut) << report(input, datagram);
    EXPECT_EQ(datagram.exit_status, 1U) << report(input, datagram);
    EXPECT_EQ(datagram.rest, input) << report(input, datagram);
}

TEST(WindowsProgram, ReportsHandlesItCannotUseInTheSystemsWords) {
    const struct {
        std::string_view what;
        input_from in;
        output_to out;
        std::string printed;
        std::string err;
    } rows[] = {
        {"no input handle", input_from::no_handle, output_to::file, prompt,
         failure("read error", ERROR_INVALID_HANDLE)},
        {"input that may not be read", input_from::write_only_file, output_to::file, prompt,
         failure("read error", ERROR_ACCESS_DENIED)},
        {"the NUL device as input", input_from::nul_device, output_to::file, prompt, no_date},
        {"output that may not be written", input_from::file, output_to::read_only_file, "",
         failure("write error", ERROR_ACCESS_DENIED)},
        {"a reader that has gone", input_from::file, output_to::pipe_without_reader, "",
         failure("write error", ERROR_NO_DATA)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const program_run run = ::run("7/19/14\r\n", row.in, row.out);
        EXPECT_EQ(run.out, row.printed) << report("7/19/14\r\n", run);
        EXPECT_EQ(run.err, row.err) << report("7/19/14\r\n", run);
        EXPECT_EQ(run.exit_status, 1U) << report("7/19/14\r\n", run);
    }
}

}  // namespace
