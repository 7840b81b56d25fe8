// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the reader: it must agree with sscanf, refuse out-of-range numbers,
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

bool same(const scanned_date& whole, const date_scanner& pieces, std::size_t taken) {
    return whole.outcome == pieces.outcome() && whole.stored == pieces.stored() &&
           whole.taken == taken && whole.date.month == pieces.date().month &&
           (whole.stored < 2 || whole.date.day == pieces.date().day) &&
           (whole.stored < 3 || whole.date.year == pieces.date().year);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const std::string failure = disagreement(input); !failure.empty()) {
        report(failure);
    }

    // Split where the first byte says, as reads of any size would.
    const std::size_t split = size == 0 ? 0 : data[0] % size;
    date_scanner scanner;
    std::size_t taken = scanner.feed(input.substr(0, split));
    if (taken == split) {
        taken += scanner.feed(input.substr(split));
    }
    scanner.end_of_input();
    if (!same(scan_date(input), scanner, taken)) {
        report("input \"" + printable(input) + "\": fed in two pieces at " + std::to_string(split) +
               " it scans differently");
    }
    return 0;
}
