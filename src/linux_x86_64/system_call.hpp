// SPDX-License-Identifier: MIT
// One system call made directly on Linux x86-64, without the C library.
#pragma once

namespace sys {

// The kernel's calling convention: number in rax, arguments in rdi, rsi, rdx, r10, r8, r9;
// the result, or minus the error number, comes back in rax.
inline long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0,
                        long f = 0) noexcept {
    register long r10 asm("r10") = d;
    register long r8 asm("r8") = e;
    register long r9 asm("r9") = f;
    long result = 0;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                 : "rcx", "r11", "memory");
    return result;
}

}  // namespace sys
