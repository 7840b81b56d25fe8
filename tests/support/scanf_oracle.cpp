// SPDX-License-Identifier: MIT
// sscanf sees a C string, so it ends at a NUL byte where the scanner meets a byte that does not
// fit; both store the same numbers either way.
#include "scanf_oracle.hpp"

#include "date_scanner.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// Where the first number outside the 32-bit range stands; 3 when there is none. What a scanf
// conversion stores for a number past its range differs between C libraries (glibc's saturates,
// musl's wraps), so each number that %d converts is read again by strtoimax, which saturates as
// the C standard says.
int first_out_of_range(const std::string& input) {
    std::array<int, 6> bounds{-1, -1, -1, -1, -1, -1};  // each number's start and end
    std::sscanf(  // NOLINT(cert-err34-c): only where each number stands is asked
        input.c_str(), " %n%*d%n /%n%*d%n /%n%*d%n", bounds.data(), &bounds[1], &bounds[2],
        &bounds[3], &bounds[4], &bounds[5]);
    for (std::size_t field = 0; field < 3; ++field) {
        if (bounds[2 * field + 1] < 0) {
            break;
        }
        const std::intmax_t value = std::strtoimax(input.c_str() + bounds[2 * field], nullptr, 10);
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return static_cast<int>(field);
        }
    }
    return 3;
}

std::string describe(int stored, const std::array<int, 3>& values, long taken) {
    return "stored " + std::to_string(stored) + " {" + std::to_string(values[0]) + ", " +
           std::to_string(values[1]) + ", " + std::to_string(values[2]) + "} taking " +
           std::to_string(taken);
}

}  // namespace

std::string printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += c;
        } else {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
            text += escaped.data();
        }
    }
    return text;
}

library_scan scan_by_the_c_library(std::string_view input) {
    const std::string text(input);
    library_scan scan{0, {-7, -7, -7}, -1, first_out_of_range(text)};
    const int converted = std::sscanf(  // NOLINT(cert-err34-c): the C library is the oracle
        text.c_str(), "%d /%d /%d%n", scan.values.data(), &scan.values[1], &scan.values[2],
        &scan.taken);
    scan.stored = std::min(std::max(converted, 0), scan.out_of_range_at);
    return scan;
}

std::string disagreement(std::string_view input) {
    const library_scan library = scan_by_the_c_library(input);
    const scan_outcome expected = library.out_of_range_at < 3 ? scan_outcome::out_of_range
                                  : library.stored == 3       ? scan_outcome::complete
                                                              : scan_outcome::mismatch;

    const scanned_date ours = scan_date(input);
    const std::array<int, 3> our_values{ours.date.month, ours.date.day, ours.date.year};
    const bool same = ours.outcome == expected && ours.stored == library.stored &&
                      std::equal(library.values.begin(), library.values.begin() + library.stored,
                                 our_values.begin()) &&
                      (expected != scan_outcome::complete ||
                       ours.taken == static_cast<std::size_t>(library.taken));
    if (same) {
        return {};
    }
    return "input \"" + printable(input) + "\": sscanf " +
           describe(library.stored, library.values, library.taken) +
           (library.out_of_range_at < 3 ? " before a number out of range" : "") + "; ours " +
           describe(ours.stored, our_values, static_cast<long>(ours.taken)) +
           (ours.outcome == scan_outcome::out_of_range ? " and refused a number" : "");
}
