// SPDX-License-Identifier: MIT
// Runs the built program as a user's shell would, and collects everything it wrote.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// A datagram socket carries each line of the input as a datagram of its own; a block device
// holds the input padded with NUL bytes to whole sectors; a large pipe is one that its writer
// enlarged to 1 MiB.
enum class input_from {
    file,
    pipe,
    large_pipe,
    socket,
    datagram_socket,
    block_device,
    closed,
    directory
};
enum class output_to { pipe, full_device, closed, pipe_without_reader };

struct program_run {
    int exit_status;  // 128 + the signal's number when a signal ended it
    std::string out;
    std::string err;
    long peak_kib;  // the largest resident set of the program (or the script's processes)
};

// The built program's path, for commands that name it (in a cross build, a launcher that runs
// it under the emulator, so that no foreign program is executed directly); DATE_PROGRAM in the
// environment names another.
[[nodiscard]] std::string program_path();

// Whether a block device can be set up here (a loop device, which needs privileges).
[[nodiscard]] bool block_devices_available();

// Whether a pseudo-terminal can be opened here (a system without /dev/pts mounted has none).
[[nodiscard]] bool pseudo_terminals_available();

// Runs `command` (the program itself when empty) with `input` on its standard input.
[[nodiscard]] program_run run(std::string_view input, input_from in = input_from::file,
                              output_to out = output_to::pipe,
                              const std::vector<std::string>& command = {});

// Runs a shell script; the program's path is in "$P".
[[nodiscard]] program_run run_script(std::string_view script, std::string_view input,
                                     input_from in = input_from::file);

// The path of the scenario script `name` in tests/scenarios, which finds the program in "$P".
[[nodiscard]] std::string scenario_path(std::string_view name);

// Reads `fd` until what came ends with `expected` or `limit` passes; gives what came.
[[nodiscard]] std::string read_until(int fd, std::string_view expected,
                                     std::chrono::milliseconds limit);

// A started program that the test types into while it watches the output: through pipes, or
// on a pseudo-terminal as a person at a terminal runs it.
class interactive_program {
public:
    // `command` is the program itself when empty.
    [[nodiscard]] static interactive_program on_pipes(const std::vector<std::string>& command = {});
    [[nodiscard]] static interactive_program on_terminal(const std::vector<std::string>& command);
    interactive_program(const interactive_program&) = delete;
    interactive_program& operator=(const interactive_program&) = delete;
    interactive_program(interactive_program&& other) noexcept;
    interactive_program& operator=(interactive_program&&) = delete;
    ~interactive_program();

    // Reads the output until it ends with `expected` or `limit` passes; gives what came.
    [[nodiscard]] std::string read_until(std::string_view expected,
                                         std::chrono::milliseconds limit) const;
    // Types what the program takes of `text`: none of it once the program has stopped.
    void type(std::string_view text) const;
    // Ends the input on pipes (a terminal's input stays open) and waits; gives the exit status.
    int wait();
    [[nodiscard]] int pid() const noexcept { return pid_; }

private:
    interactive_program(int pid, int input, int output)
        : pid_(pid), input_(input), output_(output) {}

    int pid_;
    int input_;
    int output_;  // the same as input_ on a terminal
};
