// SPDX-License-Identifier: MIT
// Links without the C library only when the build's flags call no run-time library of their
// own: coverage counters, sanitizers' checks, profiling hooks, instrumented function entries and
// trapping arithmetic each call one from a function like these.
int probe_sum(int left, int right) {
    return left + right;
}

extern "C" [[noreturn]] void _start() {
    volatile int one = 1;
    int numbers[4] = {one, one, one, one};
    volatile int index = 2;
    volatile int sum = probe_sum(numbers[index], one);
    static_cast<void>(sum);
    __builtin_trap();
}
