// SPDX-License-Identifier: MIT
// Runs whole processes for the benchmarks and measures what each cost: time, CPU, peak memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct finished {
    int status;
    double micros;      // wall time from the start to the end of the process
    double cpu_micros;  // user and system time of the process
};

[[noreturn]] void die(const std::string& why);

// An unlinked file holding `text`, for the programs' standard streams.
[[nodiscard]] int scratch_file(std::string_view text);
[[nodiscard]] std::string contents_of(int fd);

// Starts `command` with the three descriptors as its standard streams, found on PATH.
[[nodiscard]] int start(const std::vector<std::string>& command, int in, int out, int err);
// Waits for a started process and gives its cost, wall time counted from `start_micros`.
[[nodiscard]] finished wait_for(int pid, double start_micros);
[[nodiscard]] double now_micros();

// Runs `command` once with `in` read from its start.
finished run_once(const std::vector<std::string>& command, int in, int out, int err);

// The program's own peak resident set, read as it exits; none when it failed.
[[nodiscard]] std::optional<long> peak_kib_of(const std::string& path, int in);

[[nodiscard]] double median(std::vector<double> values);

// The programs named on the command line as NAME=PATH, in their order.
struct named_program {
    std::string name;
    std::string path;
};
[[nodiscard]] std::vector<named_program> programs_named(int count, char** words);

// Pins this process, and so the processes it starts, to the core it runs on, so that each run
// starts, runs and is waited for on one core, with no wake-up crossing to another; gives the
// core's number.
int pin_to_this_core();
