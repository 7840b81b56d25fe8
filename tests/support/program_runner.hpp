// Runs the built program as a user's shell would, and collects everything it wrote.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

enum class input_from { file, pipe, socket, closed, directory };
enum class output_to { pipe, full_device, closed, pipe_without_reader };

struct program_run {
    int exit_status;  // 128 + the signal's number when a signal ended it
    std::string out;
    std::string err;
    long peak_kib;  // the largest resident set of the program (or the script's processes)
};

// The built program's path, for commands that name it.
[[nodiscard]] std::string program_path();

// Runs `command` (the program itself when empty) with `input` on its standard input.
[[nodiscard]] program_run run(std::string_view input, input_from in = input_from::file,
                              output_to out = output_to::pipe,
                              const std::vector<std::string>& command = {});

// Runs a shell script; the program's path is in "$P".
[[nodiscard]] program_run run_script(std::string_view script, std::string_view input,
                                     input_from in = input_from::file);

// A started program whose input the test writes while it watches the output.
class live_program {
public:
    live_program();
    live_program(const live_program&) = delete;
    live_program& operator=(const live_program&) = delete;
    ~live_program();

    // Reads standard output until it ends with `expected` or `limit` passes; gives what came.
    [[nodiscard]] std::string read_until(std::string_view expected,
                                         std::chrono::milliseconds limit) const;
    void type(std::string_view text) const;
    // Ends the input and waits for the program; gives the exit status.
    int finish();

private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

// A program on a pseudo-terminal, as a person at a terminal runs it.
class terminal_session {
public:
    explicit terminal_session(const std::vector<std::string>& command);
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;
    ~terminal_session();

    // Reads the screen until it ends with `expected` or `limit` passes; gives what came.
    [[nodiscard]] std::string read_until(std::string_view expected,
                                         std::chrono::milliseconds limit) const;
    void type(std::string_view keys) const;
    // Waits for the program to end; gives the exit status.
    int wait();

private:
    int pid_ = -1;
    int terminal_ = -1;
};
