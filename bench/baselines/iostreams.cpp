// SPDX-License-Identifier: MIT
// The same exchange with iostreams, linked against the shared C++ runtime.
#include <iomanip>
#include <iostream>
#include <string_view>

namespace {

// Days 11, 12 and 13 have no case of their own, so they fall to the default and give "th", as does
// a number that is no day at all.
std::string_view suffix(int day) {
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

std::string_view month_name(int month) {
    static constexpr std::string_view names[] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
    // The range check comes before the lookup because a month is typed by the user: 7 picks
    // names[6], "July", while 0 or 13 gives an empty name.
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

}  // namespace

int main() {
    int month = 0, day = 0, year = 0;
    char slash = 0;
    std::cout << "Enter date (mm/dd/yy):" << std::flush;
    // Extraction skips blanks, and slash takes whatever character stands between the numbers.
    // After a failed extraction the later ones store nothing, so their variables stay 0.
    std::cin >> month >> slash >> day >> slash >> year;
    // setw holds for the next item only, the year, so 5 prints as "05" after the "20".
    std::cout << "Dated this " << day << suffix(day) << " day of " << month_name(month) << ", 20"
              << std::setw(2) << std::setfill('0') << year << ".\n";
}
