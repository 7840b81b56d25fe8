// SPDX-License-Identifier: MIT
// The wording of the dated line: ordinal suffixes, month names and the year form.
#pragma once

#include "entered_date.hpp"

#include <cstdint>
#include <string_view>

// "st", "nd" or "rd" for the listed days 1, 2, 3, 21, 22, 23 and 31; "th" for every other value.
[[nodiscard]] std::string_view ordinal_suffix(std::int32_t day) noexcept;

// The English name of months 1 to 12; the empty text for every other value.
[[nodiscard]] std::string_view month_name(std::int32_t month) noexcept;

// Puts "Dated this <day><suffix> day of <month>, 20<year>." and a line break into `out`, which
// takes text (put) and numbers with a least count of digits (put_number, as printf's "%.*d");
// every value yields a complete line.
template <typename Out>
void put_dated_line(const entered_date& date, Out& out) noexcept {
    out.put("Dated this ");
    out.put_number(date.day);
    out.put(ordinal_suffix(date.day));
    out.put(" day of ");
    out.put(month_name(date.month));
    // The century is fixed text; two digits at least for the year, so 5 gives 2005.
    out.put(", 20");
    out.put_number(date.year, 2);
    out.put(".\n");
}
