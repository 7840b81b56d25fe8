// SPDX-License-Identifier: MIT
// The process's entry on Linux x86-64, in place of the C library's. Everything that runs
// before the thread pointer exists is here, in assembly, so that no compiler flag (stack
// protection, inlining, link-time optimisation, optimisation level) can change it.
#include <asm/prctl.h>
#include <asm/unistd.h>

// From elf.h, which only C can include.
#define DT_RELA 7
#define DT_RELASZ 8
#define DT_RELRSZ 35
#define DT_RELR 36
#define R_X86_64_RELATIVE 8
#define ELF64_RELA_SIZE 24
#define AT_RANDOM 25
// Where the x86-64 ABI keeps the stack protector's guard, from the thread pointer.
#define STACK_GUARD_OFFSET 0x28

    .hidden __ehdr_start
    .hidden _DYNAMIC
    .hidden prepare_process

    .text
    .globl _start
    .type _start, @function
// The kernel starts the process with the stack holding argc, the arguments, the environment
// and the auxiliary vector; main's status becomes the exit status.
_start:
    xor %ebp, %ebp
    mov %rsp, %r12                      // the kernel's stack, kept for prepare_process
    and $-16, %rsp
    lea __ehdr_start(%rip), %r13        // where the kernel mapped the program
    call apply_relocations
    call set_thread_pointer
    mov %r12, %rdi
    call prepare_process
    call main
    mov %eax, %edi
    mov $__NR_exit_group, %eax
    syscall
    hlt
    .size _start, . - _start

// Adds the load address %r13 to every pointer that the linker listed: the RELA table, which
// may hold only relative relocations (any other kind needs a loader, and the build refuses
// it), and the packed RELR table.
    .type apply_relocations, @function
apply_relocations:
    xor %esi, %esi                      // RELA table
    xor %edx, %edx                      // its size
    xor %r8d, %r8d                      // RELR table
    xor %r9d, %r9d                      // its size
    lea _DYNAMIC(%rip), %rax
.Lnext_dynamic:
    mov (%rax), %rcx                    // d_tag; DT_NULL ends the list
    test %rcx, %rcx
    jz .Lapply_rela
    mov 8(%rax), %r10                   // d_val or d_ptr
    cmp $DT_RELA, %rcx
    cmove %r10, %rsi
    cmp $DT_RELASZ, %rcx
    cmove %r10, %rdx
    cmp $DT_RELR, %rcx
    cmove %r10, %r8
    cmp $DT_RELRSZ, %rcx
    cmove %r10, %r9
    add $16, %rax
    jmp .Lnext_dynamic

.Lapply_rela:
    add %r13, %rsi
    add %rsi, %rdx                      // the table's end
.Lnext_rela:
    cmp %rdx, %rsi
    jae .Lapply_relr
    cmpl $R_X86_64_RELATIVE, 8(%rsi)    // the type: the low half of r_info
    jne .Lforeign_relocation
    mov 16(%rsi), %rcx                  // r_addend
    add %r13, %rcx
    mov (%rsi), %rdi                    // r_offset
    mov %rcx, (%r13,%rdi)
    add $ELF64_RELA_SIZE, %rsi
    jmp .Lnext_rela
.Lforeign_relocation:
    ud2

// An even entry is the offset of a pointer to relocate; an odd one is a bitmap whose bits 1
// to 63 stand for the 63 words that follow the last pointer relocated.
.Lapply_relr:
    add %r13, %r8
    add %r8, %r9                        // the table's end
    xor %edi, %edi                      // the next word a bitmap stands for
.Lnext_relr:
    cmp %r9, %r8
    jae .Lrelocated
    mov (%r8), %rax
    add $8, %r8
    test $1, %al
    jnz .Lbitmap
    lea (%r13,%rax), %rdi
    add %r13, (%rdi)
    add $8, %rdi
    jmp .Lnext_relr
.Lbitmap:
    shr $1, %rax                        // drop the marker bit
    mov %rdi, %rcx
.Lnext_bit:
    test $1, %al
    jz .Lskip_word
    add %r13, (%rcx)
.Lskip_word:
    add $8, %rcx
    shr $1, %rax
    jnz .Lnext_bit
    add $63*8, %rdi
    jmp .Lnext_relr
.Lrelocated:
    ret
    .size apply_relocations, . - apply_relocations

// Points the thread pointer at thread_block, holding a pointer to itself and the stack guard
// taken from the kernel's random bytes (AT_RANDOM), with its low byte zero as the C library
// has it, so that a string overrun cannot copy the guard.
    .type set_thread_pointer, @function
set_thread_pointer:
    mov (%r12), %rax                    // argc
    lea 16(%r12,%rax,8), %rcx           // the environment: past argc, the arguments and a null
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
    ret
    .size set_thread_pointer, . - set_thread_pointer

    .bss
    .balign 64
    .type thread_block, @object
thread_block:
    .zero 64
    .size thread_block, 64

    .section .note.GNU-stack, "", @progbits
