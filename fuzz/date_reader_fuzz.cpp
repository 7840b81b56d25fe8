// SPDX-License-Identifier: MIT
// Reads a date from simulated inputs of every kind, written in writes of any size, with
// interrupted and not-ready calls anywhere, and another run reading a pipe or socket wherever
// this one holds no turn at it, or holding its turn when this one asks: the reader must give the
// date that the scanner finds in the input it found, leave the next reader exactly what the kind
// of input allows, and a socket's peek offset where another program's reads would have. A run
// killed between two system calls at a file, a copied pipe, a stream socket or a datagram socket
// with a peek offset must leave its date whole or consume it whole, and the next run then reads
// what it left.
#include "date_reader.hpp"
#include "date_scanner.hpp"
#include "scanf_oracle.hpp"
#include "simulated_system.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

constexpr std::size_t longest_input = 96;
constexpr std::size_t longest_write = 24;

// The inputs at which a date is consumed in one step once it is settled: a socket or pipe only
// where a descriptor is left for the watch that waits for more bytes, without which each look
// (or each datagram held) is consumed, and a datagram socket only in the run's turn, in which
// alone its peek offset steps past the datagrams held.
bool keeps_dates_whole(const simulation_plan& plan) {
    switch (plan.kind) {
        case simulated_input::file:
            return true;
        case simulated_input::socket:
            return plan.descriptors_spare;
        case simulated_input::pipe:
            return plan.descriptors_spare && plan.tee_allowed;
        case simulated_input::datagram_socket:
            return plan.peek_offset && plan.descriptors_spare &&
                   (plan.in_the_way == lock_holder::none ||
                    plan.in_the_way == lock_holder::another_run);
        case simulated_input::packet_pipe:
        case simulated_input::terminal:
            break;
    }
    return false;
}

// Leaves out of the plan what the system cannot hold, and what the reader cannot be held to: a
// record lock goes with its taker; a run with no descriptor for a pipe's turn goes without it
// while another run holds it, and neither can then consume exactly; a run that goes without its
// turn peeks from the offset that another program left.
void keep_to_what_holds(simulation_plan& plan) {
    const bool socket =
        plan.kind == simulated_input::socket || plan.kind == simulated_input::datagram_socket;
    const bool pipe =
        plan.kind == simulated_input::pipe || plan.kind == simulated_input::packet_pipe;
    if ((!socket && !pipe) || (socket && plan.in_the_way == lock_holder::taker_gone) ||
        (pipe && !plan.descriptors_spare && plan.in_the_way == lock_holder::another_run)) {
        plan.in_the_way = lock_holder::none;
    }
    const bool has_peek_offset = plan.kind == simulated_input::socket || plan.peek_offset;
    if (!socket || !has_peek_offset ||
        (plan.in_the_way != lock_holder::none && plan.in_the_way != lock_holder::another_run)) {
        plan.others_peek_offset = -1;
    }
}

simulation_plan plan_from(FuzzedDataProvider& data) {
    simulation_plan plan{};
    plan.kind = data.ConsumeEnum<simulated_input>();
    plan.descriptors_spare = data.ConsumeBool();
    plan.tee_allowed = data.ConsumeBool();
    if (plan.kind == simulated_input::terminal) {
        plan.terminal_raw = data.ConsumeBool();
        plan.terminal_eol = data.ConsumeIntegral<char>();
    }
    if (plan.kind == simulated_input::datagram_socket) {
        plan.peek_offset = data.ConsumeBool();
    }
    std::string input = data.ConsumeRandomLengthString(longest_input);
    while (!input.empty()) {
        if (plan.kind == simulated_input::datagram_socket && data.ConsumeBool()) {
            plan.writes.emplace_back();  // an empty datagram
            plan.pause_after.push_back(data.ConsumeBool());
        }
        const std::size_t size =
            std::min(input.size(), data.ConsumeIntegralInRange<std::size_t>(1, longest_write));
        plan.writes.push_back(input.substr(0, size));
        plan.pause_after.push_back(data.ConsumeBool());
        input.erase(0, size);
    }
    const auto killed_before = data.ConsumeIntegral<std::uint8_t>();
    plan.in_the_way = data.ConsumeEnum<lock_holder>();
    plan.other_run_writes = data.ConsumeIntegralInRange<std::size_t>(1, 4);
    plan.others_peek_offset = data.ConsumeBool() ? data.ConsumeIntegralInRange<int>(0, 15) : -1;
    keep_to_what_holds(plan);
    plan.killed_before_call = keeps_dates_whole(plan) ? killed_before % 32 : 0;
    plan.calls = data.ConsumeRemainingBytes<std::uint8_t>();
    return plan;
}

// A canonical terminal ends a line at a line feed or at its end-of-line character; a raw one
// hands over Enter as a carriage return.
bool is_line_end(const simulation_plan& plan, char byte) {
    if (plan.terminal_raw) {
        return byte == '\n' || byte == '\r';
    }
    return byte == '\n' || (plan.terminal_eol != '\0' && byte == plan.terminal_eol);
}

// Where the next reader starts, by the kind of input, when the scanner took `taken` bytes.
std::size_t next_reader_starts(const simulation_plan& plan, const std::string& input,
                               std::size_t taken) {
    const bool pipe = plan.kind == simulated_input::pipe;
    if (pipe && !(plan.descriptors_spare && plan.tee_allowed)) {
        return std::min(taken + 1, input.size());  // read a byte at a time: the one after goes
    }
    switch (plan.kind) {
        case simulated_input::file:
        case simulated_input::pipe:
        case simulated_input::socket:
            return taken;
        case simulated_input::packet_pipe:
        case simulated_input::datagram_socket: {
            // A short read of a packet drops its rest: the packet the date ends in goes whole.
            std::size_t end = 0;
            for (const std::string& packet : plan.writes) {
                if (end >= taken) {
                    break;
                }
                end += packet.size();
            }
            return end;
        }
        case simulated_input::terminal: {
            // The rest of the date's line goes with it.
            std::size_t end = taken;
            while (end < input.size() && !is_line_end(plan, input[end])) {
                ++end;
            }
            return std::min(end + 1, input.size());
        }
    }
    return taken;
}

// What the reader should give for a whole input, by the C library's own formatted read rather
// than by the scanner's outcomes, so that the reader's mapping of those is checked too.
read_outcome outcome_of(const library_scan& scanned) {
    if (scanned.out_of_range_at < 3) {
        return read_outcome::out_of_range;
    }
    return scanned.stored == 3 ? read_outcome::date : read_outcome::no_date;
}

[[noreturn]] void report(const simulation_plan& plan, const std::string& input,
                         const std::string& failure) {
    std::fprintf(stderr,
                 "input \"%s\" as kind %d in %zu writes, descriptors %s, tee %s, lock of %d, "
                 "peek offset %d: %s\n",
                 printable(input).c_str(), static_cast<int>(plan.kind), plan.writes.size(),
                 plan.descriptors_spare ? "spare" : "none",
                 plan.tee_allowed ? "allowed" : "refused", static_cast<int>(plan.in_the_way),
                 plan.others_peek_offset, failure.c_str());
    std::abort();
}

// The read of a run that found `input` unread must give the date that the C library finds in
// it, and leave the next reader what the kind of input allows.
void check_reading(const simulation_plan& plan, const std::string& input, const read_result& read) {
    const library_scan library = scan_by_the_c_library(input);
    if (read.outcome == read_outcome::read_error) {
        report(plan, input, "read error " + std::to_string(read.error));
    }
    const read_outcome expected = outcome_of(library);
    if (read.outcome != expected ||
        (expected == read_outcome::date &&
         (read.date.month != library.values[0] || read.date.day != library.values[1] ||
          read.date.year != library.values[2]))) {
        report(plan, input,
               "read {" + std::to_string(read.date.month) + ", " + std::to_string(read.date.day) +
                   ", " + std::to_string(read.date.year) + "}, outcome " +
                   std::to_string(static_cast<int>(read.outcome)) + " where " +
                   std::to_string(static_cast<int>(expected)) + " is the whole input's");
    }
    // Where the scanner stopped, which the scanner's own fuzzer holds to sscanf's.
    const std::string expected_rest =
        input.substr(next_reader_starts(plan, input, scan_date(input).taken));
    if (const std::string rest = unread_input(); rest != expected_rest) {
        report(plan, input,
               "left \"" + printable(rest) + "\" where \"" + printable(expected_rest) +
                   "\" should stay");
    }
}

// The plan as the next run finds it, once the first `consumed` bytes of the writes have gone:
// whole writes, as a killed run leaves them.
simulation_plan writes_left(simulation_plan plan, std::size_t consumed) {
    std::size_t gone = 0;
    while (gone < plan.writes.size() && consumed >= plan.writes[gone].size() &&
           (consumed != 0 || plan.writes[gone].empty())) {
        consumed -= plan.writes[gone++].size();
    }
    const auto whole = static_cast<std::ptrdiff_t>(gone);
    plan.writes.erase(plan.writes.begin(), plan.writes.begin() + whole);
    plan.pause_after.erase(plan.pause_after.begin(), plan.pause_after.begin() + whole);
    return plan;
}

// The plan as the run finds its input: without the writes that another run, in its turn when
// this one asked, consumed.
simulation_plan as_found(const simulation_plan& plan) {
    simulation_plan found = plan;
    if (plan.in_the_way == lock_holder::another_run) {
        const auto gone =
            static_cast<std::ptrdiff_t>(std::min(plan.other_run_writes, plan.writes.size()));
        found.writes.erase(found.writes.begin(), found.writes.begin() + gone);
        found.pause_after.erase(found.pause_after.begin(), found.pause_after.begin() + gone);
    }
    return found;
}

std::string joined(const std::vector<std::string>& writes) {
    std::string input;
    for (const std::string& written : writes) {
        input += written;
    }
    return input;
}

// A socket's peek offset goes back by all that was consumed, as the kernel moves it: the turn
// switches it off while the run consumes, and puts it back as if it had stayed on.
void check_peek_offset(const simulation_plan& plan, const std::string& input) {
    const auto consumed = static_cast<int>(input.size() - unread_input().size());
    const int expected =
        plan.others_peek_offset < 0 ? -1 : std::max(plan.others_peek_offset - consumed, 0);
    if (const int left = peek_offset_left(); left != expected) {
        report(plan, input,
               "left the peek offset at " + std::to_string(left) + " where " +
                   std::to_string(expected) + " is the kernel's after " + std::to_string(consumed) +
                   " bytes consumed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const simulation_plan plan = plan_from(provider);
    // A packet-mode pipe read a byte at a time loses each packet's rest, dates included: the
    // reader cannot tell that the writer sends packets, so that case is not held to a date.
    if (plan.kind == simulated_input::packet_pipe &&
        !(plan.descriptors_spare && plan.tee_allowed)) {
        return 0;
    }
    const simulation_plan found = as_found(plan);
    const std::string input = joined(found.writes);
    simulate(plan);
    const run_outcome first = run_reader();
    if (!first.killed) {
        check_reading(found, input, first.read);
        check_peek_offset(plan, joined(plan.writes));
        return 0;
    }
    // Killed, the run has consumed its whole date or none of it; the next run reads the rest.
    const std::string left = unread_input();
    if (left != input &&
        left != input.substr(next_reader_starts(found, input, scan_date(input).taken))) {
        report(found, input, "a killed run left \"" + printable(left) + "\": part of its date");
    }
    const run_outcome next = run_reader();
    check_reading(writes_left(found, input.size() - left.size()), left, next.read);
    return 0;
}
