// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the scanner: it must agree with sscanf, refuse out-of-range numbers,
// give the same result however the bytes arrive, and never crash; and every way of measuring a
// run of bytes of one kind must end it where the C library's classes of bytes do.
#include "byte_runs.hpp"
#include "date_scanner.hpp"
#include "scanf_oracle.hpp"

#include <cctype>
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
std::size_t run_by_the_c_library(byte_kind kind, std::string_view input) {
    std::size_t length = 0;
    for (const char c : input) {
        const auto byte = static_cast<unsigned char>(c);
        const bool of_kind = kind == byte_kind::space  ? std::isspace(byte) != 0
                             : kind == byte_kind::zero ? byte == '0'
                                                       : std::isdigit(byte) != 0;
        if (!of_kind) {
            break;
        }
        ++length;
    }
    return length;
}

void check_runs(std::string_view input) {
    const struct {
        byte_kind kind;
        std::string_view name;
    } kinds[] = {{byte_kind::space, "white space"},
                 {byte_kind::zero, "zeros"},
                 {byte_kind::digit, "digits"}};
    for (const auto& [kind, name] : kinds) {
        const std::size_t expected = run_by_the_c_library(kind, input);
        const std::size_t by_words = run_length_by_words(kind, input);
#if defined(__SSE2__)
        const std::size_t by_vectors = run_length_by_vectors(kind, input);
#else
        const std::size_t by_vectors = by_words;
#endif
        if (by_words != expected || by_vectors != expected) {
            report("input \"" + printable(input) + "\": a run of " + std::string(name) + " is " +
                   std::to_string(expected) + " bytes long, measured " + std::to_string(by_words) +
                   " by words and " + std::to_string(by_vectors) + " by vectors");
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
