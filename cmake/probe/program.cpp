// SPDX-License-Identifier: MIT
// The test program of cmake/without-libc.cmake, linked and run as the program will be. It links
// without the C library only when the build's flags call no run-time library of their own:
// coverage counters, sanitizers' checks, profiling hooks, instrumented function entries and
// trapping arithmetic each call one from a function like these, and the standard library's
// debug mode from a copy of a range, as the reader makes. Status 0 when it ran.
#include <algorithm>
#include <array>

int probe_sum(int left, int right) {
    return left + right;
}

int main() {
    volatile int one = 1;
    std::array<int, 4> numbers{one, one, one, one};
    std::array<int, 4> copied{};
    volatile int count = 4;
    std::copy(numbers.begin(), numbers.begin() + count, copied.begin());
    volatile int index = 2;
    return probe_sum(copied[static_cast<unsigned>(index)], one) - 2;
}
