// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the scanner: it must agree with sscanf, refuse out-of-range numbers,
// give the same result however the bytes arrive, and never crash.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const std::string failure = disagreement(input); !failure.empty()) {
        report(failure);
    }

    // Split in two runs where the first byte says, as reads of any size would.
    const std::size_t first_run = size == 0 ? 0 : data[0] % size;
    date_scanner scanner;
    std::size_t taken = scanner.feed(input.substr(0, first_run));
    if (taken == first_run) {
        taken += scanner.feed(input.substr(first_run));
    }
    scanner.end_of_input();
    if (!same(scan_date(input), scanner, taken)) {
        report("input \"" + printable(input) + "\": split at " + std::to_string(first_run) +
               " it scans differently");
    }
    return 0;
}
