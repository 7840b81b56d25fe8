// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the scanner: it must agree with sscanf, refuse out-of-range numbers,
// give the same result however the bytes arrive, and never crash; and every way of measuring a
// run of bytes of one kind must end it where the C library's classes of bytes do.
#include "byte_classes.hpp"
#include "date_scanner.hpp"
#include "scanf_oracle.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void report(const std::string& failure) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
}

bool same(const scanned_date& whole, const date_scanner& split, std::size_t taken) {
    return whole.outcome == split.outcome() && whole.stored == split.stored() &&
           whole.taken == taken && whole.date.month == split.date().month &&
           (whole.stored < 2 || whole.date.day == split.date().day) &&
           (whole.stored < 3 || whole.date.year == split.date().year);
}

// The run of `kind` at the front of `input` by the C library's classes.
std::size_t run_by_the_c_library(const kind_case& kind, std::string_view input) {
    std::size_t length = 0;
    while (length < input.size() && kind.belongs(static_cast<unsigned char>(input[length]))) {
        ++length;
    }
    return length;
}

void check_runs(std::string_view input) {
    for (const kind_case& kind : kind_cases) {
        const std::size_t expected = run_by_the_c_library(kind, input);
        for (const measuring_form& form : measuring_forms()) {
            if (const std::size_t measured = form.measure(kind.kind, input); measured != expected) {
                report("input \"" + printable(input) + "\": a run of " + std::string(kind.name) +
                       " is " + std::to_string(expected) + " bytes long, measured " +
                       std::to_string(measured) + " " + std::string(form.name));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const std::string failure = disagreement(input); !failure.empty()) {
        report(failure);
    }

    // A run measured from every byte meets every length and alignment that the input holds.
    for (std::size_t start = 0; start < size; ++start) {
        check_runs(input.substr(start));
    }

    // Split in two feeds where the first byte says, as reads of any size would.
    const std::size_t first_feed = size == 0 ? 0 : data[0] % size;
    date_scanner scanner;
    std::size_t taken = scanner.feed(input.substr(0, first_feed));
    if (taken == first_feed) {
        taken += scanner.feed(input.substr(first_feed));
    }
    scanner.end_of_input();
    if (!same(scan_date(input), scanner, taken)) {
        report("input \"" + printable(input) + "\": split at " + std::to_string(first_feed) +
               " it scans differently");
    }
    return 0;
}
