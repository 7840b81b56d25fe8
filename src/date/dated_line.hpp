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

// Writes "Dated this <day><suffix> day of <month>, 20<year>." and a line break to `fd`;
// every value yields a complete line. Gives 0, or the error number of a failed write.
[[nodiscard]] int write_dated_line(const entered_date& date, int fd) noexcept;
