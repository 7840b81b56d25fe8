// SPDX-License-Identifier: MIT
// Runs the built Windows program as a Windows parent does, with handles of its own making, and
// collects what it wrote and what it left of its input.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class input_from {
    file,             // a temporary file, opened for the program to inherit
    pipe,             // an anonymous pipe (CreatePipe), written in full and closed before it starts
    nul_device,       // NUL: a character device that is not a console
    no_handle,        // no standard input at all
    write_only_file,  // a handle that may not be read
    stream_socket,    // a TCP connection over the loopback, written in full and shut down
    datagram_socket,  // a UDP socket on the loopback that holds the input as one datagram
};
enum class output_to {
    file,                 // a temporary file, read back after the run
    pipe_without_reader,  // an anonymous pipe whose read end is closed
    read_only_file,       // a handle that may not be written
};

// The inputs that a writer feeds while the program runs, each written piece by piece.
enum class fed_by {
    anonymous_pipe,  // CreatePipe
    message_pipe,    // a named pipe of messages, read as messages: each piece is one
    nowait_pipe,     // a named pipe that its maker set to PIPE_NOWAIT
    tcp,             // a TCP connection over the loopback
};

constexpr std::uint32_t timed_out = 0xDEAD;  // the exit status of a program ended by the test
constexpr std::uint32_t not_started = 0xFFFF'FFFF;  // no program could be started

struct program_run {
    std::uint32_t exit_status;
    std::string out;
    std::string err;
    std::string rest;  // what the program left of its input, read by the parent afterwards
    // Of a run fed piece by piece, the processor time it had taken when the last piece came.
    std::chrono::milliseconds cpu{};
};

// Runs 04-date.exe, from the folder that this test program is in, with `input` on its standard
// input and its standard error in a file. Of a datagram socket, the rest is the datagram that
// is still queued.
[[nodiscard]] program_run run(std::string_view input, input_from in = input_from::file,
                              output_to out = output_to::file);

// Runs 04-date.exe with `fed` as its standard input, writing each of `pieces` after a pause,
// so that the program waits for the date's bytes as they come; closes the input after the last.
[[nodiscard]] program_run run_with_pieces(const std::vector<std::string>& pieces,
                                          std::chrono::milliseconds pause,
                                          fed_by fed = fed_by::anonymous_pipe);

// As run_with_pieces, with `runs` programs started at once on the one input, each inheriting the
// same handle; each run's `rest` is what all of them left.
[[nodiscard]] std::vector<program_run> run_sharing(fed_by fed,
                                                   const std::vector<std::string>& pieces,
                                                   std::chrono::milliseconds pause,
                                                   std::size_t runs);

// Starts a program on a pipe that holds `first`, ends it once it has consumed all of that (it
// then holds its turn on the pipe, waiting for the rest of its date) while the test holds the
// turn's mutex open, so that the next run finds it abandoned; starts another, writes `then`
// and closes the pipe; gives the second's run.
[[nodiscard]] program_run run_after_holder_killed(std::string_view first, std::string_view then);

// Starts a program on a pipe whose output is kept from being written (its output pipe full,
// unread), then another on the same pipe, which waits for its turn; writes `first`, a date,
// which the first run consumes, then `then`, and closes the pipe. Gives the second's run, ended
// if it has not ended within a few seconds, and then the first's, once its output is read.
[[nodiscard]] std::vector<program_run> run_beside_blocked_holder(std::string_view first,
                                                                 std::string_view then);

// Starts a program on a pipe that stays empty, then another on a pipe of its own that holds
// `input`; gives the second's run, ended if it has not ended within a few seconds.
[[nodiscard]] program_run run_beside_silent_pipe(std::string_view input);

// Runs a program on a pipe that holds `input`, after making an object of the given kind under
// the name of the pipe's turn.
enum class squatter { event, semaphore };
[[nodiscard]] program_run run_with_turn_taken_by(squatter kind, std::string_view input);
