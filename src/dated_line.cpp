// The dated line is written piece by piece, straight to the stream.
#include "dated_line.hpp"

#include <array>

namespace {

constexpr std::array<std::string_view, 12> month_names{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

void put(std::string_view text, std::FILE* out) noexcept {
    std::fwrite(text.data(), 1, text.size(), out);
}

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

void write_dated_line(const entered_date& date, std::FILE* out) noexcept {
    std::fprintf(out, "Dated this %d", date.day);
    put(ordinal_suffix(date.day), out);
    put(" day of ", out);
    put(month_name(date.month), out);
    // The century is fixed text; %.2d keeps at least two digits of the year (5 gives 2005).
    std::fprintf(out, ", 20%.2d.\n", date.year);
}
