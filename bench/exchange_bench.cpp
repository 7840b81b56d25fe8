// SPDX-License-Identifier: MIT
// Times whole exchanges of the program and its baselines, alternating them run by run so that
// the machine's drift touches all alike, in an order shuffled afresh each run so that no program
// always follows the same one, and prints medians, ratios, instructions and peak memory.
//
//   exchange_bench RUNS NAME=PATH...   (the first program is the one compared with the others)
#include "whole_process.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Input and answer belong together: changing one means changing the other. The answer follows the
// prompt on the same line because input from a file is not echoed.
constexpr std::string_view typed = "7/19/14\n";
constexpr std::string_view answer = "Enter date (mm/dd/yy):Dated this 19th day of July, 2014.\n";
// These runs are numbered -20 to -1 in time_alternately, which drops their times.
constexpr int warm_up_runs = 20;

// What the program should reach against each baseline: a ratio of medians, at most.
constexpr std::array<std::pair<std::string_view, double>, 3> targets{{
    {"plain_c", 0.45},
    {"iostreams", 0.30},
    {"floor", 1.15},
}};

// One program with its measurements. An unset optional means that the figure could not be had, and
// print_table shows it as "n/a".
struct contender {
    std::string name;
    std::string path;
    std::vector<double> micros;
    std::optional<long> peak_kib;
    std::optional<long long> instructions;
};

// Refuses to time a program that does not hold the exchange right.
void check_answer(const contender& program, int in) {
    const int out = scratch_file("");
    // Both output streams go to one file, so anything written to standard error makes the answer
    // differ too.
    run_once({program.path}, in, out, out);
    if (contents_of(out) != answer) {
        die(program.name + " answered \"" + contents_of(out) + "\"");
    }
    ::close(out);
}

// User-space instructions of one run, counted by callgrind, when valgrind is on the machine.
std::optional<long long> instructions_of(const std::string& path, int in) {
    // The program's own output goes to one file and standard error, where valgrind writes its
    // summary, to another, so that the search below sees only the latter.
    const int null = scratch_file("");
    const int report = scratch_file("");
    const finished run = run_once(
        {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", path}, in, null, report);
    const std::string text = contents_of(report);
    ::close(null);
    ::close(report);
    const std::size_t at = text.find("Collected : ");
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || at == std::string::npos) {
        return std::nullopt;
    }
    // The label "Collected : " is 12 characters long, so the number starts 12 past its position,
    // and strtoll stops at the first character that is no digit.
    return std::strtoll(text.c_str() + at + 12, nullptr, 10);
}

std::vector<contender> contenders_from(int count, char** words) {
    std::vector<contender> programs;
    for (named_program& named : programs_named(count, words)) {
        programs.push_back({std::move(named.name), std::move(named.path), {}, {}, {}});
    }
    return programs;
}

// A run is slower for what ran just before it: 04-date took 1.14 times as long right after
// iostreams as right after itself, and 1.03 times as long right after the floor. In a fixed cycle
// each program always follows the same one, the floor iostreams, which made 04-date's ratio to it
// look smaller; so each run takes the programs in a new order, from a fixed seed.
void time_alternately(std::vector<contender>& programs, int runs, int in) {
    const int null = scratch_file("");
    std::vector<std::size_t> order(programs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): the same orders in every benchmark, on purpose
    std::mt19937 shuffler(20270104U);
    for (int run = -warm_up_runs; run < runs; ++run) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const std::size_t which : order) {
            contender& program = programs[which];
            const finished done = run_once({program.path}, in, null, null);
            if (run >= 0) {
                program.micros.push_back(done.micros);
            }
        }
    }
    ::close(null);
}

void print_table(const std::vector<contender>& programs, int runs) {
    // The first program on the command line is the one tested. The ratio is its median over the
    // row's, so its own row shows 1.000 and a value below 1 means that it beat that row's program.
    const contender& tested = programs.front();
    const double tested_median = median(tested.micros);
    std::printf(
        "one exchange (\"7/19/14\"), %d runs of each, alternating; whole-process wall time\n\n",
        runs);
    std::printf("%-12s %12s %14s %14s %10s\n", "program", "median (us)",
                (tested.name + " / it").c_str(), "instructions", "peak KiB");
    for (const contender& program : programs) {
        const std::string counted =
            program.instructions ? std::to_string(*program.instructions) : "n/a";
        const std::string peak = program.peak_kib ? std::to_string(*program.peak_kib) : "n/a";
        std::printf("%-12s %12.1f %14.3f %14s %10s\n", program.name.c_str(), median(program.micros),
                    tested_median / median(program.micros), counted.c_str(), peak.c_str());
    }
    std::printf("\n");
    for (const auto& target : targets) {
        const std::string_view baseline = target.first;
        const double most = target.second;
        // Targets apply by exact name, and one whose baseline was not given on the command line is
        // passed over. Medians of 400 and 1000 us against plain_c give 0.400, which meets 0.45. A
        // missed target is only printed; the exit status stays 0.
        const auto found = std::find_if(programs.begin(), programs.end(),
                                        [&](const contender& p) { return p.name == baseline; });
        if (found != programs.end()) {
            const double ratio = tested_median / median(found->micros);
            std::printf("%s / %s = %.3f, target at most %.2f: %s\n", tested.name.c_str(),
                        found->name.c_str(), ratio, most, ratio <= most ? "met" : "missed");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        die("usage: exchange_bench RUNS NAME=PATH...");
    }
    // Text that is no number gives 0 here, and the std::max calls below raise it to 1, so that
    // median has at least one time to work on.
    const int runs = static_cast<int>(std::strtol(argv[1], nullptr, 10));
    std::vector<contender> programs = contenders_from(argc - 2, argv + 2);
    // All runs share this one descriptor and its offset; run_once and peak_kib_of rewind it before
    // each use.
    const int in = scratch_file(typed);
    // The answer is checked before anything is measured, and the slow callgrind and traced runs
    // are done before the timed ones begin.
    for (contender& program : programs) {
        check_answer(program, in);
        program.instructions = instructions_of(program.path, in);
        program.peak_kib = peak_kib_of(program.path, in);
    }
    time_alternately(programs, std::max(runs, 1), in);
    print_table(programs, std::max(runs, 1));
    return 0;
}
