// SPDX-License-Identifier: MIT
// The built program as its users meet it: bytes in, the exact bytes and exit status out.
#include "program_runner.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <pty.h>
#include <span>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;

const std::string prompt = "Enter date (mm/dd/yy):";
const std::string no_date = "04-date: expected a date as mm/dd/yy\n";
const std::string too_large = "04-date: number out of range\n";
const std::string answer = prompt + "Dated this 19th day of July, 2014.\n";
const std::string second_answer = prompt + "Dated this 1st day of August, 2020.\n";
// The message of a failed read, seek or write, with the C library's text for the error, which
// differs between C libraries: the tests link the program's. The program without one carries
// glibc's texts, which the unit tests hold to the C library's.
std::string failure(std::string_view what, int error, std::string_view line_end = "\n") {
    return "04-date: " + std::string(what) + " error: " + std::strerror(error) +
           std::string(line_end);
}
// A profile's or coverage's run-time library writes its counts at exit, which needs a
// descriptor and a file that may grow: where none is free the program says more than its own
// words. Asked of the program at run time, so that the tests are the same code in the two
// builds of a profile's round trip.
bool program_quiet_at_exit() {
    const program_run run =
        run_script(R"(ulimit -f 0 && ulimit -n 3 && exec "$P")", "", input_from::file);
    return run.err == no_date;
}
const std::string limits_bind_its_counts =
    "skipped, because the build's run-time library writes its counts at exit, which the limits "
    "refuse";
constexpr bool program_loads_libraries = DATE_PROGRAM_LOADS_LIBRARIES;
constexpr bool program_is_emulated = DATE_PROGRAM_EMULATED;
// qemu-user 7.2 answers riscv64's TIOCGSID without writing the session, so there the program
// cannot tell a terminal named another way (/dev/tty) for the one it reads.
#if defined(__riscv)
constexpr bool emulator_hides_the_session = program_is_emulated;
#else
constexpr bool emulator_hides_the_session = false;
#endif
// Where the program asks only what POSIX defines, it cannot copy a pipe (tee), and reads one a
// byte at a time, nor tell a datagram peer that shut down (POLLRDHUP).
constexpr bool pipes_copied = !DATE_POSIX_ONLY;
constexpr bool sees_datagram_peers_shut_down = !DATE_POSIX_ONLY;

std::string report(std::string_view input, const program_run& run) {
    return "input \"" + std::string(input) + "\" gave status " + std::to_string(run.exit_status) +
           ", stdout \"" + run.out + "\", stderr \"" + run.err + "\"";
}

// A scenario's command line for the shell: its path quoted, then `arguments` as they are.
std::string scenario_command(std::string_view name, std::string_view arguments = "") {
    std::string command = "'";
    command.append(scenario_path(name)).append("' ").append(arguments);
    return command;
}

constexpr input_from every_input_kind[] = {input_from::file, input_from::pipe, input_from::socket};

std::string name_of(input_from in) {
    switch (in) {
        case input_from::file:
            return "a file";
        case input_from::pipe:
            return "a pipe";
        case input_from::large_pipe:
            return "a pipe of 1 MiB";
        case input_from::socket:
            return "a socket";
        case input_from::block_device:
        case input_from::datagram_socket:
        case input_from::closed:
        case input_from::directory:
            break;
    }
    return "elsewhere";
}

TEST(Program, AnswersOrRefusesEachInputFromEveryKindOfInput) {
    const struct {
        std::string_view what;
        std::string input;
        std::string out;  // after the prompt
        std::string err;
        int exit_status;
    } rows[] = {
        {"a date", "7/19/14\n", "Dated this 19th day of July, 2014.\n", "", 0},
        {"blanks and line breaks", " 7 /\n19\n/ 14", "Dated this 19th day of July, 2014.\n", "", 0},
        {"leading zeros", "08/09/05\n", "Dated this 9th day of August, 2005.\n", "", 0},
        {"signs", "+7/-1/-3\n", "Dated this -1th day of July, 20-03.\n", "", 0},
        {"no such month", "13/1/20\n", "Dated this 1st day of , 2020.\n", "", 0},
        {"zeros", "0/0/0", "Dated this 0th day of , 2000.\n", "", 0},
        {"four-digit year", "9/21/2014\n", "Dated this 21st day of September, 202014.\n", "", 0},
        {"largest numbers", "2147483647/-2147483648/02147483647",
         "Dated this -2147483648th day of , 202147483647.\n", "", 0},
        {"text after the date", "12/31/99 and more\n", "Dated this 31st day of December, 2099.\n",
         "", 0},
        {"nothing", "", "", no_date, 1},
        {"an empty line", "\n", "", no_date, 1},
        {"hyphens", "7-19-14\n", "", no_date, 1},
        {"no year", "7/19\n", "", no_date, 1},
        {"a NUL byte", "7/1\0/1"s, "", no_date, 1},
        {"too large", "2147483648/1/1\n", "", too_large, 1},
        {"too small", "1/1/-2147483649\n", "", too_large, 1},
        {"many digits", "1/" + std::string(100, '9') + "/1", "", too_large, 1},
    };
    for (const input_from in : every_input_kind) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " from " + name_of(in));
            const program_run run = ::run(row.input, in);
            EXPECT_EQ(run.out, prompt + row.out) << report(row.input, run);
            EXPECT_EQ(run.err, row.err) << report(row.input, run);
            EXPECT_EQ(run.exit_status, row.exit_status) << report(row.input, run);
        }
    }
}

TEST(Program, ReportsStreamsItCannotUse) {
    const struct {
        std::string_view what;
        input_from in;
        output_to out;
        std::string_view printed;
        std::string err;
        int exit_status;
    } rows[] = {
        {"closed input", input_from::closed, output_to::pipe,
         "Enter date (mm/dd/yy):", failure("read", EBADF), 1},
        {"a directory as input", input_from::directory, output_to::pipe,
         "Enter date (mm/dd/yy):", failure("read", EISDIR), 1},
        {"a full disk", input_from::file, output_to::full_device, "", failure("write", ENOSPC), 1},
        {"closed output", input_from::file, output_to::closed, "", failure("write", EBADF), 1},
        {"a reader that has gone", input_from::file, output_to::pipe_without_reader, "", "",
         128 + 13},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const program_run run = ::run("7/19/14\n", row.in, row.out);
        EXPECT_EQ(run.out, row.printed);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.exit_status, row.exit_status);
    }
}

TEST(Program, AnswersHoweverItIsStarted) {
    const struct {
        std::string_view what;
        std::string_view script;
    } rows[] = {
        {"arguments, ignored", R"("$P" --help 1/1/1)"},
        {"no arguments at all, not even its name", R"(exec perl -e 'exec {$ENV{P}} ()')"},
        {"many arguments", R"("$P" $(seq 100000))"},
        {"an empty environment", R"(exec env -i "$P")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const program_run run = run_script(row.script, "7/19/14\n");
        EXPECT_EQ(run.out, answer);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
    }
}

const struct {
    std::string_view input;
    std::string_view rest;
} rests_left[] = {
    {"7/19/14 rest\nmore\n", " rest\nmore\n"},
    {"7/19/14\n8/1/20\n", "\n8/1/20\n"},
    {"7/19/14", ""},
    {"7-19-14\n", "-19-14\n"},
    {"7/19//14", "/14"},
    {"-/1/1", "/1/1"},
    {"2147483648/1/1", "/1/1"},
};

// What a next reader finds after a run, NUL bytes dropped (a block device's padding).
std::string left_after_a_run(std::string_view input, input_from in) {
    std::string rest = run_script(R"({ "$P" >/dev/null 2>&1; cat; })", input, in).out;
    std::erase(rest, '\0');
    return rest;
}

// A pipe read a byte at a time loses the byte that ended the date or broke its pattern.
std::string_view rest_left_in(input_from in, std::string_view rest) {
    const bool pipe = in == input_from::pipe || in == input_from::large_pipe;
    return pipe && !pipes_copied && !rest.empty() ? rest.substr(1) : rest;
}

TEST(Program, LeavesWhatFollowsTheDateForTheNextReader) {
    for (const input_from in : every_input_kind) {
        for (const auto& row : rests_left) {
            SCOPED_TRACE(std::string(row.input) + " from " + name_of(in));
            EXPECT_EQ(left_after_a_run(row.input, in), rest_left_in(in, row.rest));
        }
    }
}

// Looks grow from 2 KiB by four times the last up to 64 KiB (256 KiB from a file, and from a
// pipe whose writer keeps more than that in it, once the copy could be enlarged): a date that
// the end of a look cuts, or that ends just where a look ends, leaves the same rest as anywhere
// else. The ends are those of the looks of one kind or another: the first three of every kind,
// then a pipe's or a socket's fourth, a file's fourth and a pipe's sixth, and an enlarged
// pipe's fifth.
TEST(Program, LeavesWhatFollowsADateAtTheEndOfALook) {
    constexpr std::size_t first_three = 2048 + 8192 + 32768;
    constexpr std::size_t look_ends[] = {2048,
                                         2048 + 8192,
                                         first_three,
                                         first_three + 65536,
                                         first_three + 131072,
                                         first_three + 65536 + 262144};
    const std::string date = "7/19/14";
    for (const input_from in :
         {input_from::file, input_from::pipe, input_from::large_pipe, input_from::socket}) {
        for (const std::size_t look_end : look_ends) {
            for (const std::size_t date_end : {look_end - 3, look_end, look_end + 1}) {
                const std::string input =
                    std::string(date_end - date.size(), ' ') + date + "\n8/1/20\n";
                SCOPED_TRACE("date ending at byte " + std::to_string(date_end) + " from " +
                             name_of(in));
                EXPECT_EQ(run_script(R"({ "$P"; "$P"; })", input, in).out, answer + second_answer);
                EXPECT_EQ(left_after_a_run(input, in), rest_left_in(in, "\n8/1/20\n"));
            }
        }
    }
}

TEST(Program, LeavesWhatFollowsTheDateOnABlockDevice) {
    if (!block_devices_available()) {
        GTEST_SKIP() << "skipped, because no loop device can be set up here";
    }
    for (const auto& row : rests_left) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(left_after_a_run(row.input, input_from::block_device), row.rest);
    }
}

TEST(Program, ConvertsOneDatePerRunFromSharedInput) {
    const struct {
        std::string_view what;
        std::string_view script;
        input_from in;
        std::string out;
        std::string err;
    } rows[] = {
        {"two runs on a pipe", R"({ "$P"; "$P"; })", input_from::pipe, answer + second_answer, ""},
        {"two runs on a socket", R"({ "$P"; "$P"; })", input_from::socket, answer + second_answer,
         ""},
        // A datagram socket never ends: a run that loses its date would wait for ever.
        {"two runs on a datagram socket", R"({ timeout 5 "$P"; timeout 5 "$P"; })",
         input_from::datagram_socket, answer + second_answer, ""},
        {"runs that cannot write leave the date",
         R"({ "$P" >/dev/full; "$P" >&-; "$P"; } 2>/dev/null)", input_from::pipe, answer, ""},
        {"a loop over a file", R"(while "$P"; do :; done)", input_from::file,
         answer + second_answer + prompt, no_date},
        {"a loop over a pipe", R"(while "$P"; do :; done)", input_from::pipe,
         answer + second_answer + prompt, no_date},
        {"a here-document", "{ \"$P\"; \"$P\"; } <<END\n7/19/14\n8/1/20\nEND", input_from::closed,
         answer + second_answer, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const program_run run = run_script(row.script, "7/19/14\n8/1/20\n", row.in);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

// A shell script run with nothing on its standard input; the program's path is in "$P".
struct script_case {
    std::string_view what;
    std::string script;
    std::string out;
    std::string err;
    int exit_status;
};

void expect_runs(std::span<const script_case> cases) {
    for (const script_case& row : cases) {
        SCOPED_TRACE(row.what);
        const program_run run = run_script(row.script, "", input_from::closed);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.exit_status, row.exit_status);
    }
}

// Inputs and limits that a hostile user or system can set up, each made by a scenario in
// tests/scenarios; the scenario's standard output and the program's messages.
TEST(Program, HoldsUnderOddInputsAndTightLimits) {
    if (!program_quiet_at_exit()) {
        GTEST_SKIP() << limits_bind_its_counts;
    }
    const script_case rows[] = {
        {"a file that reaches its size limit in the middle of the answer",
         scenario_command("output-reaches-file-size-limit"), "Dated this 19th day ",
         failure("write", EFBIG), 1},
        {"a pipe that refuses tee(2)", scenario_command("pipe-refuses-tee"), answer + "8/1/20\n",
         "", 0},
        {"a read error seldom met", scenario_command("read-fails-with", "EUCLEAN"), prompt,
         failure("read", EUCLEAN), 1},
        {"a read error without a name", scenario_command("read-fails-with", "134"), prompt,
         failure("read", 134), 1},
        {"a wait for input that is interrupted",
         scenario_command("first-read-fails-with", "EAGAIN EINTR:when=1"), answer, "", 0},
        {"an interrupted read, where no wait can be made",
         scenario_command("first-read-fails-with", "EINTR ENOMEM"), answer, "", 0},
        {"a write that writes nothing", scenario_command("write-writes-nothing"), "",
         failure("write", ENOSPC), 1},
        {"a file whose offset cannot be moved back",
         scenario_command("offset-cannot-move-back", R"('7/19/14\n8/1/20\n')"), prompt,
         failure("seek", EIO), 1},
        // The looks read at the offset, which is asked first.
        {"a file whose offset cannot be told, with nothing to give back",
         scenario_command("offset-cannot-move-back", "7/19/14"), prompt, failure("seek", EIO), 1},
        {"a datagram too long to look at", scenario_command("datagram-too-long", "dgram"), prompt,
         "04-date: datagram too long\n", 1},
        {"a sequenced packet too long to look at",
         scenario_command("datagram-too-long", "seqpacket"), prompt, "04-date: datagram too long\n",
         1},
        {"a datagram as long as a look takes",
         scenario_command("date-on-socket", R"(dgram "$(printf %65528s '')7/19/14\n")"), answer, "",
         0},
        // Past the looks that grow, into one of the whole look size; in two writes, since one
        // argument holds at most 128 KiB.
        {"more blanks before the date on a socket than a look takes",
         scenario_command("date-on-socket",
                          R"x(stream "$(printf %100000s '')" "$(printf %100000s '')7/19/14\n")x"),
         answer, "", 0},
        {"an empty datagram before the date",
         scenario_command("date-on-socket", R"(dgram '' '7/19/14\n')"), answer, "", 0},
        {"an empty sequenced packet before the date",
         scenario_command("date-on-socket", R"(seqpacket '' '7/19/14\n')"), answer, "", 0},
        {"an empty sequenced packet, then the end",
         scenario_command("date-on-socket", "seqpacket ''"), prompt, no_date, 1},
        {"a non-blocking pipe with nothing written yet",
         scenario_command("non-blocking-input-from-a-slow-writer", "pipe"),
         answer + " waited idle\n writer closes\n", "", 0},
        {"a non-blocking socket with nothing written yet",
         scenario_command("non-blocking-input-from-a-slow-writer", "socket"),
         answer + " waited idle\n writer closes\n", "", 0},
        {"a non-blocking datagram socket with nothing written yet",
         scenario_command("non-blocking-input-from-a-slow-writer", "datagram"),
         answer + " waited idle\n writer closes\n", "", 0},
    };
    expect_runs(rows);
    // A peer that shut its end down for writing, the socket kept open, is seen where the system
    // tells it from an empty datagram (Linux's POLLRDHUP); POSIX alone does not.
    if (sees_datagram_peers_shut_down) {
        const script_case shut_down[] = {
            {"a sequenced packet socket shut down for writing and kept open",
             scenario_command("date-on-socket", "seqpacket shutdown"), prompt, no_date, 1},
        };
        expect_runs(shut_down);
    }
}

// A pipe's bytes are looked at in a copy of them, and only the date's are consumed: as the
// writer sent them, in packets or not, and with a fault between the look and the consumption.
TEST(Program, ReadsAPipeThroughACopyOfIt) {
    if (!pipes_copied) {
        GTEST_SKIP() << "skipped, because this system layer reads a pipe a byte at a time, "
                        "which loses each packet's rest";
    }
    const script_case rows[] = {
        {"a date in packets of one byte and more",
         scenario_command("date-in-packets", R"(7 / 1 wait 9 '/14\n')"), answer, "", 0},
        {"a date in packets of two", scenario_command("date-in-packets", R"(7/ 1 wait '9/14\n')"),
         answer, "", 0},
        {"a date begun in the last of the packets that fill the pipe, after blank ones",
         scenario_command("date-in-packets", R"('\n' '\n' '\n' '\n' '\n' '\n' '\n' '\n' )"
                                             R"('\n' '\n' '\n' '\n' '\n' '\n' '\n' )"
                                             R"('\n7/1' wait '9/14\n')"),
         answer, "", 0},
        {"an end of input while the date is consumed",
         scenario_command("input-ends-while-consumed"), prompt,
         "04-date: input consumed by another reader\n", 1},
        {"two runs at once on one pipe or stream socket", scenario_command("two-runs-at-once"), "",
         "", 0},
    };
    expect_runs(rows);
}

// Why the limit tests skip where something else starts before the program.
const std::string limits_bind_another = std::string("skipped, because the limits would bind the ") +
                                        (program_is_emulated ? "emulator" : "loader") +
                                        ", not the program";

// Limits that the shell sets before the program starts bind whatever runs first: they show the
// program only when neither an emulator nor a loader starts it (the loader's own frames, below
// a start of the stack that the kernel randomises, overflow 16 KiB in about one run in ten).
// The program starts with no environment: the kernel puts its strings on the stack too, with a
// random gap of up to 8 KiB below them, so a large one would leave the program little of 16 KiB.
TEST(Program, HoldsUnderLimitsSetBeforeItStarts) {
    if (program_is_emulated || program_loads_libraries) {
        GTEST_SKIP() << limits_bind_another;
    }
    const script_case rows[] = {
        {"a stack of 16 KiB",
         R"(echo 7/19/14 | env -i /bin/sh -c 'ulimit -s 16 && exec "$0"' "$P")", answer, "", 0},
    };
    expect_runs(rows);
}

// Without a descriptor to spare a program that loads libraries cannot even start, so these
// show only the program that loads none.
TEST(Program, HoldsWithoutDescriptorsToSpare) {
    if (program_is_emulated || program_loads_libraries) {
        GTEST_SKIP() << limits_bind_another;
    }
    if (!program_quiet_at_exit()) {
        GTEST_SKIP() << limits_bind_its_counts;
    }
    const script_case rows[] = {
        {"no descriptor to wait with", scenario_command("no-descriptor-to-wait-with"), prompt,
         failure("read", EINVAL), 1},
        {"no descriptor to spare, two runs on a pipe",
         R"(printf '7/19/14\n8/1/20\n' | { (ulimit -n 3; exec "$P"); (ulimit -n 3; exec "$P"); })",
         answer + second_answer, "", 0},
        {"standard error closed and one descriptor to spare",
         R"(printf '7/19/14\n8/1/20\n' | { (exec 2>&-; ulimit -S -n 4; exec "$P"); cat; })",
         answer + std::string(rest_left_in(input_from::pipe, "\n8/1/20\n")), "", 0},
        {"a soft limit that leaves no descriptor to spare",
         R"(printf '7/19/14\n8/1/20\n' | { (ulimit -S -n 3; exec "$P"); cat; })",
         answer + std::string(rest_left_in(input_from::pipe, "\n8/1/20\n")), "", 0},
    };
    expect_runs(rows);
}

// The scenario makes each run, so that no process holds it but the program; the peak covers
// every process of the scenario.
TEST(Program, ReadsLongRunsInFlatMemory) {
    const struct {
        std::string_view what;
        std::string_view before_run_byte_after;
        std::string out;
        std::string err;
        int exit_status;
    } rows[] = {
        {"blanks before the date", R"('' ' ' '7/19/14\n')", answer, "", 0},
        {"leading zeros", R"(7/ 0 '19/14\n')", answer, "", 0},
        {"a number of many digits", R"(7/19/ 1 '')", prompt, too_large, 1},
    };
    for (const std::string_view fed_by : {"file", "pipe"}) {
        // What the same run without its long run takes: the instrumentation's own memory (a
        // sanitizer's shadow, its run-time library) is not the reader's, and stays flat too.
        const long baseline_kib =
            run_script(
                scenario_command("long-run", std::string(fed_by) + R"( 0 '' ' ' '7/19/14\n')"), "",
                input_from::closed)
                .peak_kib;
        // A pipe read a byte at a time takes a system call a byte: there a run a little beyond
        // the bound of 16 MiB shows as much, and one row, since every row takes the reader's
        // same path through such a pipe (the file's rows hold the scanner's runs).
        const bool byte_at_a_time = fed_by == "pipe" && !pipes_copied;
        const std::string_view run_mib = byte_at_a_time ? "20" : "64";
        for (const auto& row : byte_at_a_time ? std::span(rows).first(1) : std::span(rows)) {
            SCOPED_TRACE(std::string(row.what) + " from a " + std::string(fed_by));
            const program_run run = run_script(
                scenario_command("long-run", std::string(fed_by) + " " + std::string(run_mib) +
                                                 " " + std::string(row.before_run_byte_after)),
                "", input_from::closed);
            EXPECT_EQ(run.out, row.out);
            EXPECT_EQ(run.err, row.err);
            EXPECT_EQ(run.exit_status, row.exit_status);
            EXPECT_LT(run.peak_kib, baseline_kib + 16L * 1024);
        }
    }
}

TEST(Program, ShowsThePromptOnAPipeBeforeAnyInputArrives) {
    interactive_program program = interactive_program::on_pipes();
    EXPECT_EQ(program.read_until(prompt, 10s), prompt);
    program.type("7/19/14\n");
    EXPECT_EQ(program.read_until("\n", 10s), "Dated this 19th day of July, 2014.\n");
    EXPECT_EQ(program.wait(), 0);
}

const std::string answer_on_screen = "Dated this 19th day of July, 2014.\r\n";
const std::string message_on_screen = "04-date: expected a date as mm/dd/yy\r\n";

// What a person sees at a terminal, shown on a pseudo-terminal.
class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pseudo_terminals_available()) {
            GTEST_SKIP() << "skipped, because no pseudo-terminal can be opened here";
        }
        ::setenv("P", program_path().c_str(), 1);  // for the scripts run on the terminal
    }
};

TEST_F(Terminal, ConvertsADateTypedAtThePrompt) {
    interactive_program session = interactive_program::on_terminal({program_path()});
    EXPECT_EQ(session.read_until(prompt, 10s), prompt);
    session.type("7/19/14\n");
    EXPECT_EQ(session.read_until("2014.\r\n", 10s), "7/19/14\r\n" + answer_on_screen);
    EXPECT_EQ(session.wait(), 0);
}

// A script run on a terminal, typed into once `shown_first` is on the screen: all that comes
// before the script waits for the typing, since the screen comes in reads of any size.
struct terminal_case {
    std::string_view what;
    std::string script;  // the program's path is in "$P"
    std::string shown_first;
    std::string_view typed;
    std::string screen;  // all that is shown after shown_first, until the screen ends so
    int exit_status;     // the session's, which the scenarios make the program's
    // The echo of lines typed after the date's, which `screen` shows before the program's
    // writes: the terminal wakes the program at the date's line end and echoes the rest after,
    // which on a busy machine may come between or after the program's writes.
    std::string_view echo_of_lines_after = {};
};

// `text` without `part` at `at`.
std::string without(std::string_view text, std::size_t at, std::string_view part) {
    return std::string(text.substr(0, at)).append(text.substr(at + part.size()));
}

// Whether `seen` is the row's screen, or that screen with the echo of the lines after the
// date's line shown later.
bool shows(std::string_view seen, const terminal_case& row) {
    if (seen == row.screen || row.echo_of_lines_after.empty()) {
        return seen == row.screen;
    }
    const std::string_view late = row.echo_of_lines_after;
    const std::size_t echoed_at = row.screen.find(late);
    const std::string rest_of_screen = without(row.screen, echoed_at, late);
    for (std::size_t at = seen.find(late, echoed_at); at != std::string_view::npos;
         at = seen.find(late, at + 1)) {
        if (without(seen, at, late) == rest_of_screen) {
            return true;
        }
    }
    return false;
}

void expect_screens(std::span<const terminal_case> cases) {
    for (const terminal_case& row : cases) {
        SCOPED_TRACE(row.what);
        interactive_program session =
            interactive_program::on_terminal({"/bin/sh", "-c", row.script});
        EXPECT_EQ(session.read_until(row.shown_first, 10s), row.shown_first);
        session.type(row.typed);
        const std::string screen = session.read_until(row.screen, 10s);
        EXPECT_TRUE(shows(screen, row)) << "shown: " << ::testing::PrintToString(screen)
                                        << "\nnot: " << ::testing::PrintToString(row.screen);
        if (shows(screen, row)) {  // otherwise it may wait for input forever: it is killed
            EXPECT_EQ(session.wait(), row.exit_status);
        }
    }
}

// Where the answer or the message starts when the typing did not end its line: on a line of
// its own on the terminal that holds the open line, and nothing added to any other stream.
TEST_F(Terminal, StartsTheAnswerOrMessageOnALineOfItsOwn) {
    const std::string ready = "ready\r\n";
    const std::string output_to_file = scenario_command("streams-to-files", "out");
    const std::string errors_to_file = scenario_command("streams-to-files", "err");
    const std::string both_to_files = scenario_command("streams-to-files", "both");
    const terminal_case rows[] = {
        {"end of input at the prompt", R"("$P")", prompt, "\x04", "\r\n" + message_on_screen, 1},
        {"a bad line ended with Enter", R"("$P")", prompt, "7-19-14\n",
         "7-19-14\r\n" + message_on_screen, 1},
        {"a date ended with end of input", R"("$P")", prompt, "7/19/14\x04\x04",
         "7/19/14\r\n" + answer_on_screen, 0},
        {"a date and more ended with end of input", R"("$P")", prompt, "7/19/14 x\x04\x04",
         "7/19/14 x\r\n" + answer_on_screen, 0},
        {"a date and a blank ended with end of input", R"("$P")", prompt, "7/19/14 \x04\x04",
         "7/19/14 \r\n" + answer_on_screen, 0},
        // A NUL (Ctrl-@) is a byte like any other: the typing ends after it.
        {"a date and a NUL ended with end of input", R"("$P")", prompt, "7/19/14\0\x04\x04"sv,
         "7/19/14^@\r\n" + answer_on_screen, 0},
        {"a number out of range ended with end of input", R"("$P")", prompt,
         "2147483648/1/1\x04\x04", "2147483648/1/1\r\n04-date: number out of range\r\n", 1},
        {"closed input", R"("$P" <&-)", "", "", prompt + "\r\n" + failure("read", EBADF, "\r\n"),
         1},
        {"a bad line from a pipe", R"(echo 7-19-14 | "$P")", "", "",
         prompt + "\r\n" + message_on_screen, 1},
        {"a date from a pipe", R"(echo 7/19/14 | "$P")", "", "", prompt + answer_on_screen, 0},
        {"a date ended with end of input, output to a file", output_to_file, ready,
         "7/19/14\x04\x04", "7/19/14" + prompt + "Dated this 19th day of July, 2014.|", 0},
        {"end of input, output to a file", output_to_file, ready, "\x04",
         message_on_screen + prompt, 1},
        {"a bad line ended with end of input, output to a file", output_to_file, ready,
         "7-19 x\x04\x04", "7-19 x\r\n" + message_on_screen + prompt, 1},
        {"a date ended by the terminal's own end-of-line character", R"(stty eol '#'; "$P")",
         prompt, "7/19/14#", "7/19/14#\r\n" + answer_on_screen, 0},
        {"a date ended by the terminal's second end-of-line character", R"(stty eol2 '#'; "$P")",
         prompt, "7/19/14#", "7/19/14#\r\n" + answer_on_screen, 0},
        {"Enter at a raw terminal that echoes", R"(stty raw; "$P"; stty sane)", prompt, "7/19/14\r",
         "7/19/14^M\nDated this 19th day of July, 2014.\n", 0},
        {"end of input, errors to a file", errors_to_file, ready + prompt, "\x04",
         "\r\n04-date: expected a date as mm/dd/yy|", 1},
        {"a bad line ended with end of input, output and errors to files", both_to_files, ready,
         "7-19 x\x04\x04", "7-19 x" + prompt + "|04-date: expected a date as mm/dd/yy|", 1},
    };
    expect_screens(rows);
    if (emulator_hides_the_session) {
        return;
    }
    const terminal_case by_another_name[] = {
        {"a date ended with end of input, output to the terminal by another name",
         R"("$P" >/dev/tty)", prompt, "7/19/14\x04\x04", "7/19/14\r\n" + answer_on_screen, 0},
    };
    expect_screens(by_another_name);
}

// A terminal left non-blocking by another program: the wait for the typing takes no CPU time.
TEST_F(Terminal, WaitsIdleAtANonBlockingTerminal) {
    interactive_program session =
        interactive_program::on_terminal({scenario_path("runs-on-non-blocking-input")});
    EXPECT_EQ(session.read_until(prompt, 10s), prompt);
    std::this_thread::sleep_for(1s);
    session.type("7/19/14\n");
    const std::string screen = "7/19/14\r\n" + answer_on_screen + " waited idle\r\n";
    const std::string shown = session.read_until(" waited idle\r\n", 10s);
    EXPECT_EQ(shown, screen);
    if (shown == screen) {  // otherwise it may wait for ever: it is killed
        EXPECT_EQ(session.wait(), 0);
    }
}

// Typed at one terminal, answered on another: that one holds no open line to end but the
// prompt's, which a message, written to the terminal typed at, does not continue.
TEST_F(Terminal, AnswersOnAnotherTerminalWithoutAnEmptyLine) {
    const struct {
        std::string_view what;
        std::string_view typed;
        std::string other_screen;  // after the prompt
        int exit_status;
    } rows[] = {
        {"a date ended with end of input", "7/19/14\x04\x04", answer_on_screen, 0},
        {"a bad line ended with Enter", "7-19-14\n", "\r\n", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int other = -1;
        int other_device = -1;
        std::array<char, 64> other_name{};
        ASSERT_EQ(::openpty(&other, &other_device, other_name.data(), nullptr, nullptr), 0);
        ::setenv("OTHER", other_name.data(), 1);
        interactive_program session =
            interactive_program::on_terminal({"/bin/sh", "-c", R"("$P" >"$OTHER")"});
        EXPECT_EQ(read_until(other, prompt, 10s), prompt);
        session.type(row.typed);
        const std::string screen = read_until(other, row.other_screen, 10s);
        EXPECT_EQ(screen, row.other_screen);
        if (screen == row.other_screen) {
            EXPECT_EQ(session.wait(), row.exit_status);
        }
        ::close(other_device);
        ::close(other);
    }
}

// The rest of the date's line goes with the date; the lines after it are the next reader's,
// however they were typed.
TEST_F(Terminal, LeavesTheLinesAfterTheDatesLineForTheNextReader) {
    const terminal_case rows[] = {
        {"typed at once", R"("$P" && head -n 1)", prompt, "7/19/14 typed on\nnext\n",
         "7/19/14 typed on\r\nnext\r\n" + answer_on_screen + "next\r\n", 0, "next\r\n"},
        {"typed ahead while another program held the terminal raw",
         R"(stty raw -echo; echo ready; dd bs=1 count=1 status=none; stty sane; "$P" && head -n 1)",
         "ready\n", "x7/19/14\nnext\n", "x" + prompt + answer_on_screen + "next\r\n", 0},
        {"pasted while the terminal is raw", R"(stty raw -echo; "$P" && stty sane && head -n 1)",
         prompt, "7/19/14\nnext\n", "Dated this 19th day of July, 2014.\nnext\r\n", 0},
        // Nothing typed after the carriage return: the answer must not wait for more. A carriage
        // return leaves the echo's line open, so the answer starts below it.
        {"Enter at a raw terminal, a carriage return", R"(stty raw -echo; "$P" && stty sane)",
         prompt, "7/19/14\r", "\nDated this 19th day of July, 2014.\n", 0},
        // The next line was echoed before the answer, which ends the line that "#" left open.
        {"a line ended by the terminal's own end-of-line character",
         R"(stty eol '#'; "$P" && head -n 1)", prompt, "7/19/14#next\n",
         "7/19/14#next\r\n\r\n" + answer_on_screen + "next\r\n", 0, "next\r\n"},
        {"a line ended by the terminal's own end-of-line character, not echoed",
         R"(stty -echo eol '#'; "$P" && head -n 1)", prompt, "7/19/14#next\n",
         "\r\n" + answer_on_screen + "next\r\n", 0},
        {"a second end-of-line character, which the terminal ignores without extensions",
         R"(stty -iexten eol2 '#'; "$P" && head -n 1)", prompt, "7/19/14#x\nnext\n",
         "7/19/14#x\r\nnext\r\n" + answer_on_screen + "next\r\n", 0, "next\r\n"},
        {"a NUL inside the date's line, which ends no line", R"("$P" && head -n 1)", prompt,
         "7/19/14\0rest\nnext\n"sv, "7/19/14^@rest\r\nnext\r\n" + answer_on_screen + "next\r\n", 0,
         "next\r\n"},
        {"a carriage return that the terminal hands over inside the line",
         R"(stty -icrnl; "$P" && stty icrnl && head -n 1)", prompt, "7/19/14\r rest\nnext\n",
         "7/19/14^M rest\r\nnext\r\n" + answer_on_screen + "next\r\n", 0, "next\r\n"},
    };
    expect_screens(rows);
}

}  // namespace
