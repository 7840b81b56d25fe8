// SPDX-License-Identifier: MIT
// The test program of cmake/without-libc.cmake, linked and run as the program will be. It links
// without the C library only when the build's flags call no run-time library of their own:
// coverage counters, sanitizers' checks, profiling hooks, instrumented function entries and
// trapping arithmetic each call one from a function like these. Status 0 when it ran.
int probe_sum(int left, int right) {
    return left + right;
}

int main() {
    volatile int one = 1;
    int numbers[4] = {one, one, one, one};
    volatile int index = 2;
    return probe_sum(numbers[index], one) - 2;
}
