// SPDX-License-Identifier: MIT
// The date as typed: what the reader fills and the wording reads.
#pragma once

#include <cstdint>

// A date as typed, in the order of entry; nothing about it is validated.
struct entered_date {
    std::int32_t month;
    std::int32_t day;
    std::int32_t year;  // within the century, as typed
};
