// SPDX-License-Identifier: MIT
// The wording's tables: the ordinal suffixes and the months' names.
#include "dated_line.hpp"

#include "packed_texts.hpp"

#include <array>

namespace {

consteval std::array<std::string_view, 12> month_names() {
    return {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December",
    };
}
constexpr auto packed_month_names = pack<packed_size(month_names())>(month_names());

}  // namespace

std::string_view ordinal_suffix(std::int32_t day) noexcept {
    // By the exact value, not the last digit: 11 to 13 and everything above 31 take "th".
    switch (day) {
        case 1:
        case 21:
        case 31:
            return "st";
        case 2:
        case 22:
            return "nd";
        case 3:
        case 23:
            return "rd";
        default:
            return "th";
    }
}

std::string_view month_name(std::int32_t month) noexcept {
    if (month < 1 || month > static_cast<std::int32_t>(month_names().size())) {
        return {};
    }
    return packed_month_names[static_cast<std::size_t>(month - 1)];
}
