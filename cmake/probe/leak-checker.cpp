// SPDX-License-Identifier: MIT
// Links only when the build's flags link the leak checker, which instruments no code: it works
// from its run-time library alone, which a link without the C library leaves out.
extern "C" void __lsan_do_leak_check();  // NOLINT(bugprone-reserved-identifier): the checker's

int main() {
    __lsan_do_leak_check();
}
