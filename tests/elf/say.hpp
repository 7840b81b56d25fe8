// SPDX-License-Identifier: MIT
// What a test program of the start-up's objects alone says on standard error: it has no C
// library to print with.
#pragma once

#include "system_call.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <sys/syscall.h>

inline void say(std::string_view text) {
    sys::system_call(SYS_write, 2, reinterpret_cast<long>(text.data()),
                     static_cast<long>(text.size()));
}

inline void say_number(std::size_t number) {
    std::array<char, 20> digits{};
    std::size_t first = digits.size();
    do {
        digits[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    say({digits.data() + first, digits.size() - first});
}
