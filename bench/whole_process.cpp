// SPDX-License-Identifier: MIT
// Processes are started with posix_spawn, which costs the same for every program timed.
#include "whole_process.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the benchmarks their shared steps: input and output live in temporary files passed as
// descriptors, and programs run as children on them. A timed run rewinds its input, reads the
// clock, spawns the child and reaps it, so the time covers spawning as well as running. Peak
// memory takes a separate path through fork and ptrace, untimed. A setup step that fails ends the
// benchmark through die, while a child's own failure comes back to the caller as a status or an
// empty result.
extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn wants it

void die(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(2);
}

int scratch_file(std::string_view text) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fflush(file) != 0) {
        die("cannot make a scratch file");
    }
    // The descriptor shares its offset with the stream, which the flush left at the end of the
    // text, so a reader must rewind first, as run_once and peak_kib_of do.
    return ::dup(::fileno(file));
}

std::string contents_of(int fd) {
    std::string text;
    std::array<char, 4096> buffer{};
    ::lseek(fd, 0, SEEK_SET);
    // A read error ends the loop just as the end of the file does, giving the text read so far.
    for (ssize_t got = 0; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

double now_micros() {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int start(const std::vector<std::string>& command, int in, int out, int err) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_adddup2(&streams, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&streams, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&streams, err, STDERR_FILENO);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &streams, nullptr, argv.data(), environ) != 0) {
        die("cannot start " + command[0]);
    }
    posix_spawn_file_actions_destroy(&streams);
    return pid;
}

// wait4 reports the usage of this one child, where RUSAGE_CHILDREN would add up those already
// reaped. The status stays in its raw form, for callers to decode with WIFEXITED and WEXITSTATUS.
finished wait_for(int pid, double start_micros) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double stop = now_micros();
    const auto micros = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_usec);
    };
    return {status, stop - start_micros, micros(usage.ru_utime) + micros(usage.ru_stime)};
}

finished run_once(const std::vector<std::string>& command, int in, int out, int err) {
    ::lseek(in, 0, SEEK_SET);
    const double started = now_micros();
    return wait_for(start(command, in, out, err), started);
}

// A spawned child's rusage would also count the memory of this process, which it shares until
// exec: so the peak is read from the child's own status as it exits.
std::optional<long> peak_kib_of(const std::string& path, int in) {
    const int null = scratch_file("");
    ::lseek(in, 0, SEEK_SET);
    // The child must ask to be traced before it execs, a step posix_spawn has no action for.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execl(path.c_str(), path.c_str(), nullptr);
        // Skips the exit handlers and stdio buffers copied from the parent; 127 then makes the
        // result empty.
        std::_Exit(127);
    }
    ::close(null);
    int status = 0;
    std::optional<long> peak;
    ::waitpid(pid, &status, 0);  // stopped at exec
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        // An event stop carries SIGTRAP in the low byte and the event above it: 5 and 6 give
        // 0x605. The child's memory is still mapped here, so its status still has the peak.
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream report("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(report, line);) {
                if (line.starts_with("VmHWM:")) {
                    peak = std::strtol(line.c_str() + 6, nullptr, 10);
                }
            }
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;  // not the exchange that was asked for
    }
    return peak;
}

std::vector<named_program> programs_named(int count, char** words) {
    std::vector<named_program> programs;
    for (int i = 0; i < count; ++i) {
        const std::string word = words[i];
        // Only the first equals sign splits, so a=b=c names a with the path b=c.
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) {
            die("expected NAME=PATH, got " + word);
        }
        programs.push_back({word.substr(0, equals), word.substr(equals + 1)});
    }
    return programs;
}

int pin_to_this_core() {
    const int core = sched_getcpu();
    if (core < 0) {
        die("cannot tell which core this is");
    }
    cpu_set_t only{};
    CPU_SET(static_cast<std::size_t>(core), &only);
    if (sched_setaffinity(0, sizeof only, &only) != 0) {
        die("cannot pin to one core");
    }
    return core;
}

// Takes a copy because nth_element reorders it. The values must not be empty; an even count gives
// the upper middle one, so 4, 1, 3, 2 gives 3.
double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}
