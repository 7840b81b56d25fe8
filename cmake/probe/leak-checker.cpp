// SPDX-License-Identifier: MIT
// Links only when the build's flags link the leak checker, which instruments no code: it works
// from its run-time library alone, which a link without the C library leaves out.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the checker's own
extern "C" void __lsan_do_leak_check();

int main() {
    __lsan_do_leak_check();
}
