// SPDX-License-Identifier: MIT
// The process's entry on Linux x86-64, in place of the C library's. Everything that runs
// before the thread pointer exists is assembly, here and in the two files it calls, so that no
// compiler flag (stack protection, inlining, link-time optimisation, optimisation level) can
// change it.
#include <asm/unistd.h>

    .hidden __ehdr_start
    .hidden apply_relocations
    .hidden set_thread_pointer
    .hidden prepare_process

    .text
    .globl _start
    .type _start, @function
// The kernel starts the process with the stack holding argc, the arguments, the environment
// and the auxiliary vector; main's status becomes the exit status.
_start:
    xor %ebp, %ebp
    mov %rsp, %r12                      // the kernel's stack, for set_thread_pointer
    and $-16, %rsp
    lea __ehdr_start(%rip), %rdi        // where the kernel mapped the program
    call apply_relocations
    mov %r12, %rdi
    call set_thread_pointer
    call prepare_process
    call main
    mov %eax, %edi
    mov $__NR_exit_group, %eax
    syscall
    hlt
    .size _start, . - _start

    .section .note.GNU-stack, "", @progbits
