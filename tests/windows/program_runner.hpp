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

constexpr std::uint32_t timed_out = 0xDEAD;  // the exit status of a program ended by the test
constexpr std::uint32_t not_started = 0xFFFF'FFFF;  // no program could be started

struct program_run {
    std::uint32_t exit_status;
    std::string out;
    std::string err;
    std::string rest;  // what the program left of its input, read by the parent afterwards
};

// Runs 04-date.exe, from the folder that this test program is in, with `input` on its standard
// input and its standard error in a file.
[[nodiscard]] program_run run(std::string_view input, input_from in = input_from::file,
                              output_to out = output_to::file);

// Runs 04-date.exe with a pipe as its standard input, writing each of `pieces` after a pause,
// so that the program waits for the date's bytes as they come; closes the pipe after the last.
[[nodiscard]] program_run run_with_pieces(const std::vector<std::string>& pieces,
                                          std::chrono::milliseconds pause);

// As run_with_pieces, with `runs` programs started at once on the one pipe, each inheriting the
// same handle; each run's `rest` is what all of them left.
[[nodiscard]] std::vector<program_run> run_sharing_pipe(const std::vector<std::string>& pieces,
                                                        std::chrono::milliseconds pause,
                                                        std::size_t runs);

// Starts a program on a pipe that holds `first`, ends it once it has consumed all of that (it
// then holds its turn on the pipe, waiting for the rest of its date), starts another, writes
// `then` and closes the pipe; gives the second's run.
[[nodiscard]] program_run run_after_holder_killed(std::string_view first, std::string_view then);
