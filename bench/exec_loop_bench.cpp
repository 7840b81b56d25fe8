// SPDX-License-Identifier: MIT
// Times whole processes the cheapest way a parent can start them, vfork and execve with nothing
// in between, all on the one core this benchmark is pinned to, so that what is measured is the
// program's own share: one exchange from a file and from a pipe, alternating run by run, and a
// loop of many runs taking one date each from one file, alternating loop by loop. Every
// program is compared with the first, the floor.
//
//   exec_loop_bench RUNS DATES LOOPS FLOOR=PATH NAME=PATH...
#include "whole_process.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view typed = "7/19/14\n";
constexpr std::string_view answer = "Enter date (mm/dd/yy):Dated this 19th day of July, 2014.\n";
constexpr int warm_up_runs = 20;

// What the program should reach against the floor: a ratio of medians, at most.
constexpr double file_goal = 1.05;
constexpr double pipe_goal = 1.10;
constexpr double dates_goal = 1.3;

struct contender {
    std::string name;
    std::string path;
    std::vector<double> from_file;   // one exchange, µs
    std::vector<double> from_pipe;   // one exchange, µs
    std::vector<double> dates_loop;  // a whole loop of many dates, µs
};

// Runs `path` with `in` and `out` as its standard input and output and gives its status and wall
// time; the child does nothing but move the two descriptors before execve, with no environment,
// whose copy would cost every program alike.
finished exec_once(const std::string& path, int in, int out) {
    std::array<char*, 2> argv{const_cast<char*>(path.c_str()), nullptr};
    std::array<char*, 1> no_environment{nullptr};
    const double started = now_micros();
    const pid_t pid = ::vfork();
    if (pid == 0) {
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::execve(argv[0], argv.data(), no_environment.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {status, now_micros() - started, 0};
}

// A pipe holding the date, its writer gone, as `printf '7/19/14\n' | program` gives it.
int pipe_holding_date() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0 ||
        ::write(ends[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        die("cannot fill a pipe");
    }
    ::close(ends[1]);
    return ends[0];
}

// Refuses to time a program that does not hold the exchange right, from a file or a pipe.
void check_answer(const contender& program, int file) {
    for (const bool piped : {false, true}) {
        const int out = scratch_file("");
        const int in = piped ? pipe_holding_date() : file;
        ::lseek(file, 0, SEEK_SET);
        const finished run = exec_once(program.path, in, out);
        if (piped) {
            ::close(in);
        }
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || contents_of(out) != answer) {
            die(program.name + (piped ? " from a pipe" : " from a file") + " answered \"" +
                contents_of(out) + "\"");
        }
        ::close(out);
    }
}

void time_exchanges(std::vector<contender>& programs, int runs, int file, int null) {
    for (int run = -warm_up_runs; run < runs; ++run) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            contender& program =
                programs[(turn + static_cast<std::size_t>(run + warm_up_runs)) % programs.size()];
            ::lseek(file, 0, SEEK_SET);
            const double from_file = exec_once(program.path, file, null).micros;
            const int pipe = pipe_holding_date();
            const double from_pipe = exec_once(program.path, pipe, null).micros;
            ::close(pipe);
            if (run >= 0) {
                program.from_file.push_back(from_file);
                program.from_pipe.push_back(from_pipe);
            }
        }
    }
}

// One file of `dates` dates, each run taking the next. The floor reads more than one date at a
// time and finds the file ended before its loop is, which costs it no more than a date would.
double dates_loop(const contender& program, int dates_file, int dates, int null) {
    ::lseek(dates_file, 0, SEEK_SET);
    const double started = now_micros();
    for (int run = 0; run < dates; ++run) {
        const finished done = exec_once(program.path, dates_file, null);
        if (!WIFEXITED(done.status) || WEXITSTATUS(done.status) != 0) {
            die(program.name + " failed on date " + std::to_string(run + 1) + " of the loop");
        }
    }
    return now_micros() - started;
}

void time_dates_loops(std::vector<contender>& programs, int loops, int dates, int null) {
    std::string many;
    for (int date = 0; date < dates; ++date) {
        many += typed;
    }
    const int dates_file = scratch_file(many);
    for (int loop = -1; loop < loops; ++loop) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            const std::size_t which = (turn + static_cast<std::size_t>(loop + 1)) % programs.size();
            const double micros = dates_loop(programs[which], dates_file, dates, null);
            if (loop >= 0) {
                programs[which].dates_loop.push_back(micros);
            }
        }
    }
    ::close(dates_file);
}

void print_ratio(const std::string& what, double ratio, double goal) {
    std::printf("%s = %.3f, target at most %.2f: %s\n", what.c_str(), ratio, goal,
                ratio <= goal ? "met" : "missed");
}

void print_table(const std::vector<contender>& programs, int core, int runs, int dates, int loops) {
    const contender& floor = programs.front();
    std::printf(
        "\nvfork and execve on core %d: one exchange (\"7/19/14\"), %d runs of each, alternating; "
        "%d dates from one file, %d loops of each, alternating\n\n",
        core, runs, dates, loops);
    std::printf("%-14s %12s %12s %14s %9s %9s %9s\n", "program", "file (us)", "pipe (us)",
                "dates (ms)", "file /", "pipe /", "dates /");
    for (const contender& program : programs) {
        std::printf("%-14s %12.1f %12.1f %14.1f %9.3f %9.3f %9.3f\n", program.name.c_str(),
                    median(program.from_file), median(program.from_pipe),
                    median(program.dates_loop) / 1e3,
                    median(program.from_file) / median(floor.from_file),
                    median(program.from_pipe) / median(floor.from_pipe),
                    median(program.dates_loop) / median(floor.dates_loop));
    }
    std::printf("\n");
    for (const contender& program : programs) {
        if (&program == &floor) {
            continue;
        }
        const std::string against = program.name + " / " + floor.name;
        print_ratio(against + " from a file", median(program.from_file) / median(floor.from_file),
                    file_goal);
        print_ratio(against + " from a pipe", median(program.from_pipe) / median(floor.from_pipe),
                    pipe_goal);
        print_ratio(against + ", " + std::to_string(dates) + " dates",
                    median(program.dates_loop) / median(floor.dates_loop), dates_goal);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        die("usage: exec_loop_bench RUNS DATES LOOPS FLOOR=PATH NAME=PATH...");
    }
    const int runs = std::max(static_cast<int>(std::strtol(argv[1], nullptr, 10)), 1);
    const int dates = std::max(static_cast<int>(std::strtol(argv[2], nullptr, 10)), 1);
    const int loops = std::max(static_cast<int>(std::strtol(argv[3], nullptr, 10)), 1);
    std::vector<contender> programs;
    for (named_program& named : programs_named(argc - 4, argv + 4)) {
        programs.push_back({std::move(named.name), std::move(named.path), {}, {}, {}});
    }
    const int core = pin_to_this_core();
    const int file = scratch_file(typed);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const contender& program : programs) {
        check_answer(program, file);
    }
    time_exchanges(programs, runs, file, null);
    time_dates_loops(programs, loops, dates, null);
    print_table(programs, core, runs, dates, loops);
    return 0;
}
