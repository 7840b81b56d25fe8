// SPDX-License-Identifier: MIT
// The process's entry on Linux x86-64, in place of the C library's. Everything that runs
// before the thread pointer exists is assembly, here and in the two files it calls, so that no
// compiler flag (stack protection, inlining, link-time optimisation, optimisation level) can
// change it.
#include <asm/unistd.h>
// Marks the object for control-flow protection when the build asks for it.
#include <cet.h>

// The status of a program that could not start, as a shell gives for a command it cannot run.
#define START_UP_REFUSED 127

    .hidden load_bias
    .hidden apply_relocations
    .hidden set_thread_pointer
    .hidden prepare_process

    .text
    .globl _start
    .type _start, @function
// The kernel starts the process with the stack holding argc, the arguments, the environment
// and the auxiliary vector; main's status becomes the exit status.
_start:
    _CET_ENDBR                          // its address is the file's, for anyone to jump to
    xor %ebp, %ebp
    mov %rsp, %r12                      // the kernel's stack, for the calls below
    and $-16, %rsp
    call load_bias
    mov %rax, %r13                      // kept for prepare_process
    mov %rax, %rdi
    call apply_relocations
    mov %r12, %rdi
    call set_thread_pointer
    mov %r13, %rdi
    mov %r12, %rsi
    call prepare_process
    call main
    mov %eax, %edi
    mov $__NR_exit_group, %eax
    syscall
    hlt
    .size _start, . - _start

    .globl stop_start_up
    .hidden stop_start_up
    .type stop_start_up, @function
// stop_start_up(message, size): what the system refused, on standard error, before main; it
// needs neither a stack guard nor relocated data.
stop_start_up:
    mov %rsi, %rdx
    mov %rdi, %rsi
    mov $2, %edi
    mov $__NR_write, %eax
    syscall
    mov $START_UP_REFUSED, %edi
    mov $__NR_exit_group, %eax
    syscall
    hlt
    .size stop_start_up, . - stop_start_up

    .section .note.GNU-stack, "", @progbits
