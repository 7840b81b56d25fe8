// SPDX-License-Identifier: MIT
// The dated line is written piece by piece to the stream, which sends it out in one write.
#include "dated_line.hpp"

#include "output_stream.hpp"

#include <array>

namespace {

constexpr std::array<std::string_view, 12> month_names{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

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
    if (month < 1 || month > static_cast<std::int32_t>(month_names.size())) {
        return {};
    }
    return month_names[static_cast<std::size_t>(month - 1)];
}

int write_dated_line(const entered_date& date, int fd) noexcept {
    output_stream out(fd);
    out.put("Dated this ");
    out.put_number(date.day);
    out.put(ordinal_suffix(date.day));
    out.put(" day of ");
    out.put(month_name(date.month));
    // The century is fixed text; two digits at least for the year, so 5 gives 2005.
    out.put(", 20");
    out.put_number(date.year, 2);
    out.put(".\n");
    return out.flush();
}
