// SPDX-License-Identifier: MIT
// Relocates the program where the kernel mapped it, before anything reads a pointer: assembly,
// since it runs before the thread pointer exists (see entry.S).

#include <cet.h>

// From elf.h, which only C can include.
#define PT_DYNAMIC 2
#define ELF64_EHDR_PHOFF 32
#define ELF64_EHDR_PHENTSIZE 54
#define ELF64_EHDR_PHNUM 56
#define ELF64_PHDR_VADDR 16
#define DT_RELA 7
#define DT_RELASZ 8
#define DT_RELRSZ 35
#define DT_RELR 36
#define R_X86_64_RELATIVE 8
#define ELF64_RELA_SIZE 24

    .hidden _DYNAMIC
    .hidden __ehdr_start

    .text
    .globl load_bias
    .hidden load_bias
    .type load_bias, @function
// load_bias(): how far the kernel moved the program from where it was linked: the run-time
// address of the dynamic section less the link-time one that its program header holds. The
// link address is not always 0 (-Ttext-segment, --image-base).
load_bias:
    lea __ehdr_start(%rip), %rdx
    mov ELF64_EHDR_PHOFF(%rdx), %rcx
    add %rdx, %rcx                      // the first program header
    movzwl ELF64_EHDR_PHENTSIZE(%rdx), %esi
    movzwl ELF64_EHDR_PHNUM(%rdx), %edi
.Lnext_header:
    test %edi, %edi
    jz .Lno_dynamic
    cmpl $PT_DYNAMIC, (%rcx)
    je .Ldynamic_found
    add %rsi, %rcx
    dec %edi
    jmp .Lnext_header
.Ldynamic_found:
    lea _DYNAMIC(%rip), %rax
    sub ELF64_PHDR_VADDR(%rcx), %rax
    ret
.Lno_dynamic:
    ud2                                 // none: a program that names _DYNAMIC has one
    .size load_bias, . - load_bias

    .globl apply_relocations
    .hidden apply_relocations
    .type apply_relocations, @function
// apply_relocations(bias): adds the load bias to every pointer that the linker listed: the
// RELA table, which may hold only relative relocations (any other kind needs a loader, and the
// build refuses it), and the packed RELR table.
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
    add %rdi, %rsi
    add %rsi, %rdx                      // the table's end
.Lnext_rela:
    cmp %rdx, %rsi
    jae .Lapply_relr
    cmpl $R_X86_64_RELATIVE, 8(%rsi)    // the type: the low half of r_info
    jne .Lforeign_relocation
    mov 16(%rsi), %rcx                  // r_addend
    add %rdi, %rcx
    mov (%rsi), %rax                    // r_offset
    mov %rcx, (%rdi,%rax)
    add $ELF64_RELA_SIZE, %rsi
    jmp .Lnext_rela
.Lforeign_relocation:
    ud2

// An even entry is the offset of a pointer to relocate; an odd one is a bitmap whose bits 1
// to 63 stand for the 63 words that follow the last pointer relocated.
.Lapply_relr:
    add %rdi, %r8
    add %r8, %r9                        // the table's end
    xor %r11d, %r11d                    // the next word a bitmap stands for
.Lnext_relr:
    cmp %r9, %r8
    jae .Lrelocated
    mov (%r8), %rax
    add $8, %r8
    test $1, %al
    jnz .Lbitmap
    lea (%rdi,%rax), %r11
    add %rdi, (%r11)
    add $8, %r11
    jmp .Lnext_relr
.Lbitmap:
    shr $1, %rax                        // drop the marker bit
    mov %r11, %rcx
.Lnext_bit:
    test $1, %al
    jz .Lskip_word
    add %rdi, (%rcx)
.Lskip_word:
    add $8, %rcx
    shr $1, %rax
    jnz .Lnext_bit
    add $63*8, %r11
    jmp .Lnext_relr
.Lrelocated:
    ret
    .size apply_relocations, . - apply_relocations

    .section .note.GNU-stack, "", @progbits
