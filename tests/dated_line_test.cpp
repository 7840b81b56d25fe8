// SPDX-License-Identifier: MIT
// The wording rules: both tables and the five pieces of the line.
#include "dated_line.hpp"

#include "output_stream.hpp"
#include "written_through_pipe.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Both ends of the 32-bit range stand in the tables as day, month and year, since negating or
// stepping past either kind of limit is where arithmetic on them would overflow.
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// The suffix follows the whole value: 21 and 31 take "st", but 41 and 101 end in 1 too and take
// "th", as do 11 to 13, zero and every negative day.
TEST(OrdinalSuffix, GoesByTheExactDayNotItsLastDigit) {
    const struct {
        std::int32_t day;
        std::string_view suffix;
    } rows[] = {
        {1, "st"},  {2, "nd"},   {3, "rd"},       {4, "th"},       {11, "th"},  {12, "th"},
        {13, "th"}, {20, "th"},  {21, "st"},      {22, "nd"},      {23, "rd"},  {24, "th"},
        {30, "th"}, {31, "st"},  {32, "th"},      {41, "th"},      {101, "th"}, {0, "th"},
        {-1, "th"}, {-21, "th"}, {int_min, "th"}, {int_max, "th"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.day);
        EXPECT_EQ(ordinal_suffix(row.day), row.suffix);
    }
}

// A month outside 1 to 12 gives an empty name rather than an error, which is why the dated line
// can read "day of , 2020".
TEST(MonthName, NamesOneToTwelveAndNothingElse) {
    const struct {
        std::int32_t month;
        std::string_view name;
    } rows[] = {
        {1, "January"},   {2, "February"},  {3, "March"},  {4, "April"},     {5, "May"},
        {6, "June"},      {7, "July"},      {8, "August"}, {9, "September"}, {10, "October"},
        {11, "November"}, {12, "December"}, {0, ""},       {13, ""},         {-1, ""},
        {int_min, ""},    {int_max, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.month);
        EXPECT_EQ(month_name(row.month), row.name);
    }
}

// Gives back the bytes that put_dated_line sends through a real descriptor. The flush comes inside
// the callback, while the descriptor is in hand, and its 0 shows that no write failed.
std::string dated_line(const entered_date& date) {
    return written_through_pipe([&](int fd) {
        output_stream out(fd);
        put_dated_line(date, out);
        EXPECT_EQ(out.flush(), 0);
    });
}

// Dates are given as month, day, year. The year follows a fixed "20" with at least two digits, the
// sign not counted: 5 becomes "05" and so 2005, 123 gives 20123, and -3 becomes "-03" and so
// 20-03.
TEST(DatedLine, WritesDaySuffixMonthAndTheYearAfterTwenty) {
    const struct {
        entered_date date;
        std::string_view line;
    } rows[] = {
        {{7, 19, 14}, "Dated this 19th day of July, 2014.\n"},
        {{12, 31, 99}, "Dated this 31st day of December, 2099.\n"},
        {{2, 22, 0}, "Dated this 22nd day of February, 2000.\n"},
        {{3, 23, 5}, "Dated this 23rd day of March, 2005.\n"},
        {{1, 1, 1}, "Dated this 1st day of January, 2001.\n"},
        {{1, 11, 10}, "Dated this 11th day of January, 2010.\n"},
        {{6, 12, 12}, "Dated this 12th day of June, 2012.\n"},
        {{8, 13, 7}, "Dated this 13th day of August, 2007.\n"},
        {{5, 32, 123}, "Dated this 32th day of May, 20123.\n"},
        {{13, 1, 20}, "Dated this 1st day of , 2020.\n"},
        {{0, 0, 0}, "Dated this 0th day of , 2000.\n"},
        {{-1, -1, -3}, "Dated this -1th day of , 20-03.\n"},
        {{9, 21, 2014}, "Dated this 21st day of September, 202014.\n"},
        {{10, int_min, int_min}, "Dated this -2147483648th day of October, 20-2147483648.\n"},
        {{11, int_max, int_max}, "Dated this 2147483647th day of November, 202147483647.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(dated_line(row.date), row.line);
    }
}

}  // namespace
