// SPDX-License-Identifier: MIT
// The process's own start-up on Linux x86-64, in place of the C library's: the program then
// costs the kernel little more than mapping it. Also the few C functions that compilers call.
#include "system/system_call.hpp"

#include <array>
#include <asm/prctl.h>
#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <sys/mman.h>
#include <sys/syscall.h>

// The kernel starts the process here with the stack holding argc, the arguments, the
// environment and the auxiliary vector; main's status becomes the exit status.
asm(R"(
    .text
    .globl _start
    .type _start, @function
_start:
    xor %ebp, %ebp
    mov %rsp, %rdi
    and $-16, %rsp
    call prepare_process
    call main
    mov %eax, %edi
    mov $231, %eax
    syscall
    hlt
    .size _start, . - _start
)");

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
extern "C" {
[[gnu::visibility("hidden")]] extern const Elf64_Ehdr __ehdr_start;
[[gnu::visibility("hidden")]] extern const Elf64_Dyn _DYNAMIC[];
[[gnu::visibility("hidden")]] extern void (*const __init_array_start[])();
[[gnu::visibility("hidden")]] extern void (*const __init_array_end[])();
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// What the x86-64 ABI keeps at the thread pointer: a pointer to itself and, at 0x28, the
// value that stack protection checks frames against.
struct thread_block {
    thread_block* self;
    std::array<std::uintptr_t, 4> reserved;
    std::uintptr_t stack_guard;
};
static_assert(offsetof(thread_block, stack_guard) == 0x28);

struct process_facts {
    std::uintptr_t page_size = 4096;
    const unsigned char* random_bytes = nullptr;  // sixteen of them, from the kernel
};

template <typename T>
T* at(std::uintptr_t address) noexcept {
    return reinterpret_cast<T*>(address);  // NOLINT(performance-no-int-to-ptr)
}

process_facts read_auxiliary_vector(const std::uintptr_t* stack) noexcept {
    const std::uintptr_t argc = stack[0];
    const std::uintptr_t* entry = stack + 1 + argc + 1;
    while (*entry != 0) {
        ++entry;  // the environment
    }
    process_facts facts;
    for (++entry; entry[0] != AT_NULL; entry += 2) {
        if (entry[0] == AT_PAGESZ) {
            facts.page_size = entry[1];
        } else if (entry[0] == AT_RANDOM) {
            facts.random_bytes = at<const unsigned char>(entry[1]);
        }
    }
    return facts;
}

// The kernel maps a static position-independent executable anywhere; its own pointers are
// fixed up here, before anything reads them.
void relocate(std::uintptr_t base) noexcept {
    const Elf64_Rela* relocation = nullptr;
    std::size_t bytes = 0;
    for (const Elf64_Dyn* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_RELA) {
            relocation = at<const Elf64_Rela>(base + entry->d_un.d_ptr);
        } else if (entry->d_tag == DT_RELASZ) {
            bytes = entry->d_un.d_val;
        }
    }
    for (const Elf64_Rela* end = relocation + bytes / sizeof(Elf64_Rela); relocation != end;
         ++relocation) {
        if (ELF64_R_TYPE(relocation->r_info) != R_X86_64_RELATIVE) {
            // Any other kind names a symbol that only a loader could find: stop, do not run wrong.
            __builtin_trap();
        }
        *at<std::uintptr_t>(base + relocation->r_offset) =
            base + static_cast<std::uintptr_t>(relocation->r_addend);
    }
}

// The relocated pointers become read-only again, as the C library's start-up leaves them.
void protect_relocated(std::uintptr_t base, std::uintptr_t page_size) noexcept {
    const auto* header = at<const Elf64_Phdr>(base + __ehdr_start.e_phoff);
    for (const Elf64_Phdr* end = header + __ehdr_start.e_phnum; header != end; ++header) {
        if (header->p_type == PT_GNU_RELRO) {
            const std::uintptr_t first = (base + header->p_vaddr) & ~(page_size - 1);
            const std::uintptr_t last =
                (base + header->p_vaddr + header->p_memsz) & ~(page_size - 1);
            sys::system_call(SYS_mprotect, static_cast<long>(first),
                             static_cast<long>(last - first), PROT_READ);
        }
    }
}

thread_block main_thread;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void set_thread_pointer(const unsigned char* random_bytes) noexcept {
    main_thread.self = &main_thread;
    if (random_bytes != nullptr) {
        __builtin_memcpy(&main_thread.stack_guard, random_bytes, sizeof main_thread.stack_guard);
    }
    // A zero low byte stops a string overrun from copying the guard, as the C library does.
    main_thread.stack_guard &= ~std::uintptr_t{0xff};
    sys::system_call(SYS_arch_prctl, ARCH_SET_FS, reinterpret_cast<long>(&main_thread));
}

}  // namespace

extern "C" {

[[gnu::used]] void prepare_process(const std::uintptr_t* stack) noexcept {
    const auto base = reinterpret_cast<std::uintptr_t>(&__ehdr_start);
    relocate(base);
    const process_facts facts = read_auxiliary_vector(stack);
    protect_relocated(base, facts.page_size);
    set_thread_pointer(facts.random_bytes);
    for (auto* const* constructor = __init_array_start; constructor != __init_array_end;
         ++constructor) {
        (*constructor)();
    }
}

// A frame whose guard was overwritten ends the process on the spot.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler calls it
[[noreturn]] void __stack_chk_fail() noexcept {
    __builtin_trap();
}

// The functions that compilers and the standard headers call even in code that never names
// them: the memory functions, and strlen for a text measured at run time.

void* memcpy(void* destination, const void* source, std::size_t size) noexcept {
    void* to = destination;
    asm volatile("rep movsb" : "+D"(to), "+S"(source), "+c"(size) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) noexcept {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to <= from || to >= from + size) {
        return memcpy(destination, source, size);
    }
    // Overlapping with the destination above: copy from the last byte down.
    to += size - 1;
    from += size - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
    return destination;
}

void* memset(void* destination, int byte, std::size_t size) noexcept {
    void* to = destination;
    asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(byte) : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t size) noexcept {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

std::size_t strlen(const char* text) noexcept {
    std::size_t size = 0;
    while (text[size] != '\0') {
        ++size;
    }
    return size;
}

}  // extern "C"
