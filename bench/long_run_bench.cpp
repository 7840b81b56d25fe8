// SPDX-License-Identifier: MIT
// Times the program through 256 MiB of blanks before a date, from a file and from a pipe, against
// cat moving the same bytes the same way, alternating run by run, all on the one core that the
// benchmark is pinned to, and prints medians, ratios and the program's peak memory for runs of a
// few lengths.
//
//   long_run_bench RUNS PROGRAM
#include "whole_process.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t mebibyte = std::size_t{1} << 20;
constexpr std::size_t blank_mebibytes = 256;
constexpr std::string_view typed = "7/19/14\n";
constexpr std::string_view answer = "Enter date (mm/dd/yy):Dated this 19th day of July, 2014.\n";

enum class input_way { file, pipe };

struct way_case {
    input_way way;
    std::string_view program_reads;
    std::string_view reference;
    bool by_cpu;  // a pipe keeps two processes busy: their CPU time is the cost, not the wall's
    std::vector<finished> program_runs;
    std::vector<finished> reference_runs;
};

constexpr double goal = 1.0;  // the program to the reference, at most

// An unlinked file of `mebibytes` MiB of blanks and the date.
int blanks_and_date(std::size_t mebibytes) {
    std::FILE* file = std::tmpfile();
    const std::string blanks(mebibyte, ' ');
    for (std::size_t written = 0; file != nullptr && written < mebibytes; ++written) {
        if (std::fwrite(blanks.data(), 1, blanks.size(), file) != blanks.size()) {
            die("cannot write the long input");
        }
    }
    if (file == nullptr || std::fwrite(typed.data(), 1, typed.size(), file) != typed.size() ||
        std::fflush(file) != 0) {
        die("cannot write the long input");
    }
    return ::dup(::fileno(file));
}

// Runs `reader` on `input`, straight from the file or from cat through a pipe; the cost is that of
// every process, the wall time until the last has ended.
finished read_through(input_way way, const std::vector<std::string>& reader, int input, int out) {
    ::lseek(input, 0, SEEK_SET);
    const double started = now_micros();
    if (way == input_way::file) {
        return wait_for(start(reader, input, out, out), started);
    }
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        die("cannot open a pipe");
    }
    const int writer = start({"cat"}, input, ends[1], out);
    const int reading = start(reader, ends[0], out, out);
    ::close(ends[0]);
    ::close(ends[1]);
    const finished wrote = wait_for(writer, started);
    const finished read = wait_for(reading, started);
    return {wrote.status != 0 ? wrote.status : read.status, std::max(wrote.micros, read.micros),
            wrote.cpu_micros + read.cpu_micros};
}

// Refuses to time a program that does not answer the long input right.
void check_answer(input_way way, const std::string& program, int input) {
    const int out = scratch_file("");
    const finished run = read_through(way, {program}, input, out);
    if (run.status != 0 || contents_of(out) != answer) {
        die(program + " answered \"" + contents_of(out) + "\" to the long input");
    }
    ::close(out);
}

double median_of(const std::vector<finished>& runs, bool by_cpu) {
    std::vector<double> costs;
    costs.reserve(runs.size());
    for (const finished& run : runs) {
        costs.push_back(by_cpu ? run.cpu_micros : run.micros);
    }
    return median(costs);
}

void print_table(const std::vector<way_case>& ways, int runs, int core) {
    std::printf(
        "\n%zu MiB of blanks before \"7/19/14\", %d runs of each, alternating, on core %d; whole "
        "processes\n\n",
        blank_mebibytes, runs, core);
    std::printf("%-28s %10s %10s %9s %9s   %s\n", "input", "wall (ms)", "CPU (ms)", "wall /",
                "CPU /", "reference");
    for (const way_case& way : ways) {
        const double wall = median_of(way.program_runs, false);
        const double cpu = median_of(way.program_runs, true);
        const double reference_wall = median_of(way.reference_runs, false);
        const double reference_cpu = median_of(way.reference_runs, true);
        std::printf("%-28s %10.1f %10.1f %9.3f %9.3f   %.*s (%.1f ms wall, %.1f ms CPU)\n",
                    std::string(way.program_reads).c_str(), wall / 1e3, cpu / 1e3,
                    wall / reference_wall, cpu / reference_cpu,
                    static_cast<int>(way.reference.size()), way.reference.data(),
                    reference_wall / 1e3, reference_cpu / 1e3);
    }
    std::printf("\n");
    for (const way_case& way : ways) {
        const double ratio =
            median_of(way.program_runs, way.by_cpu) / median_of(way.reference_runs, way.by_cpu);
        std::printf("%.*s: 04-date / reference = %.3f (%s), target at most %.2f: %s\n",
                    static_cast<int>(way.program_reads.size()), way.program_reads.data(), ratio,
                    way.by_cpu ? "CPU" : "wall", goal, ratio <= goal ? "met" : "missed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        die("usage: long_run_bench RUNS PROGRAM");
    }
    const int runs = std::max(static_cast<int>(std::strtol(argv[1], nullptr, 10)), 1);
    const std::string program = argv[2];
    const int core = pin_to_this_core();
    const int input = blanks_and_date(blank_mebibytes);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<way_case> ways;
    ways.push_back({input_way::file, "04-date < file", "cat < file > /dev/null", false, {}, {}});
    ways.push_back(
        {input_way::pipe, "cat file | 04-date", "cat file | cat > /dev/null", true, {}, {}});
    for (way_case& way : ways) {
        check_answer(way.way, program, input);
    }
    // One run of each first, so that neither finds the caches in a state the other left.
    for (int run = -1; run < runs; ++run) {
        for (way_case& way : ways) {
            const bool program_first = run % 2 == 0;
            for (const bool is_program : {program_first, !program_first}) {
                const finished done =
                    read_through(way.way, {is_program ? program : "cat"}, input, null);
                if (run >= 0) {
                    (is_program ? way.program_runs : way.reference_runs).push_back(done);
                }
            }
        }
    }
    print_table(ways, runs, core);

    // Past the first look at the input, a longer run should cost no more memory.
    const auto peak = [&](int in) {
        const std::optional<long> kib = peak_kib_of(program, in);
        return kib ? std::to_string(*kib) + " KiB" : std::string("n/a");
    };
    std::printf(
        "\npeak resident set of 04-date: %s for the date alone, %s after 1 MiB of blanks, %s "
        "after %zu MiB\n",
        peak(scratch_file(typed)).c_str(), peak(blanks_and_date(1)).c_str(), peak(input).c_str(),
        blank_mebibytes);
    return 0;
}
