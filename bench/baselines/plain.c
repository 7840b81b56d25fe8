// SPDX-License-Identifier: MIT
/* The same exchange as a C programmer writes it: scanf and printf, linked against the shared C library. */
#include <stdio.h>

static const char *suffix(int day) {
    switch (day) {
        case 1: case 21: case 31: return "st";
        case 2: case 22: return "nd";
        case 3: case 23: return "rd";
        default: return "th";
    }
}

static const char *month_name(int month) {
    static const char *const names[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

int main(void) {
    int month, day, year;
    printf("Enter date (mm/dd/yy):");
    scanf("%d /%d /%d", &month, &day, &year);
    printf("Dated this %d%s day of %s, 20%.2d.\n", day, suffix(day), month_name(month), year);
    return 0;
}
