// SPDX-License-Identifier: MIT
// The main thread's block, which the thread pointer points at: assembly, since stack
// protection reads it from the first protected frame on (see entry.S).
#include <asm/prctl.h>
#include <asm/unistd.h>
#include <cet.h>

#define AT_RANDOM 25
// Where the x86-64 ABI keeps the stack protector's guard, from the thread pointer.
#define STACK_GUARD_OFFSET 0x28

    .hidden stop_start_up

    .text
    .globl set_thread_pointer
    .hidden set_thread_pointer
    .type set_thread_pointer, @function
// set_thread_pointer(kernel's stack): points the thread pointer at thread_block, holding a
// pointer to itself and the stack guard taken from the kernel's random bytes (AT_RANDOM), with
// its low byte zero as the C library has it, so that a string overrun cannot copy the guard.
set_thread_pointer:
    mov (%rdi), %rax                    // argc
    lea 16(%rdi,%rax,8), %rcx           // the environment: past argc, the arguments and a null
.Lnext_environment:
    mov (%rcx), %rdx
    add $8, %rcx
    test %rdx, %rdx
    jnz .Lnext_environment
    xor %eax, %eax                      // the guard, when the kernel gave no random bytes
.Lnext_auxiliary:
    mov (%rcx), %rdx                    // the entry's type; AT_NULL ends the vector
    test %rdx, %rdx
    jz .Lguard_found
    cmp $AT_RANDOM, %rdx
    jne .Lskip_auxiliary
    mov 8(%rcx), %rax
    mov (%rax), %rax
.Lskip_auxiliary:
    add $16, %rcx
    jmp .Lnext_auxiliary
.Lguard_found:
    xor %al, %al
    lea thread_block(%rip), %rsi
    mov %rsi, (%rsi)
    mov %rax, STACK_GUARD_OFFSET(%rsi)
    mov $ARCH_SET_FS, %edi
    mov $__NR_arch_prctl, %eax
    syscall
    test %rax, %rax
    jnz .Lrefused                       // a sandbox may refuse it: no frame could check its guard
    ret
.Lrefused:
    lea refused(%rip), %rdi
    mov $refused_size, %esi
    jmp stop_start_up
    .size set_thread_pointer, . - set_thread_pointer

    .section .rodata
refused:
    .ascii "04-date: the system refused to set the thread pointer\n"
    .set refused_size, . - refused

    .bss
    .balign 64
    .type thread_block, @object
thread_block:
    .zero 64
    .size thread_block, 64

    .section .note.GNU-stack, "", @progbits
