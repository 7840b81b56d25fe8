// SPDX-License-Identifier: MIT
// What the program's own start-up does once the entry has relocated it and set the thread
// pointer, alike on every architecture: ordinary code, so any compiler flag may apply to it.
#include "system_call.hpp"

#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/syscall.h>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
extern "C" {
[[gnu::visibility("hidden")]] extern const Elf64_Ehdr __ehdr_start;
[[gnu::visibility("hidden")]] extern void (*const __init_array_start[])();
[[gnu::visibility("hidden")]] extern void (*const __init_array_end[])();
// Writes `message` to standard error and ends the process with status 127.
[[gnu::visibility("hidden"), noreturn]] void stop_start_up(const char* message,
                                                           std::size_t size) noexcept;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// The program's headers are read as 64-bit ELF, as the direct system layer is 64-bit Linux's.
static_assert(sizeof(void*) == 8, "the own start-up reads 64-bit ELF headers: 64-bit Linux only");

namespace {

template <typename T>
T* at(std::uintptr_t address) noexcept {
    return reinterpret_cast<T*>(address);  // NOLINT(performance-no-int-to-ptr)
}

[[noreturn]] void stop(std::string_view message) noexcept {
    stop_start_up(message.data(), message.size());
}

// The value of the auxiliary vector's entry `type`, 0 where the kernel gave none. The kernel's
// stack holds argc, the arguments and a null, the environment and a null, then the vector's
// pairs up to AT_NULL.
std::uintptr_t auxiliary_value(const std::uintptr_t* stack, std::uintptr_t type) noexcept {
    const std::uintptr_t* word = stack + 1 + stack[0] + 1;
    while (*word != 0) {
        ++word;
    }
    for (++word; word[0] != AT_NULL; word += 2) {
        if (word[0] == type) {
            return word[1];
        }
    }
    return 0;
}

// Once relocated, what RELRO covers is made read-only, as the C library's start-up leaves it, in
// whole pages of the size the kernel maps (one of several on some architectures); a program
// whose pointers stay writable does not run.
void protect_relocated(std::uintptr_t bias, std::uintptr_t page_size) noexcept {
    const auto* header = at<const Elf64_Phdr>(reinterpret_cast<std::uintptr_t>(&__ehdr_start) +
                                              __ehdr_start.e_phoff);
    for (const Elf64_Phdr* end = header + __ehdr_start.e_phnum; header != end; ++header) {
        if (header->p_type == PT_GNU_RELRO) {
            const std::uintptr_t first = (bias + header->p_vaddr) & ~(page_size - 1);
            const std::uintptr_t last =
                (bias + header->p_vaddr + header->p_memsz) & ~(page_size - 1);
            if (sys::system_call(SYS_mprotect, static_cast<long>(first),
                                 static_cast<long>(last - first), PROT_READ) != 0) {
                stop("04-date: the system refused to make relocated data read-only\n");
            }
        }
    }
}

}  // namespace

extern "C" {

// Called by the entry before main, with how far the program was moved from its link address
// and the stack that the kernel started the process with.
[[gnu::visibility("hidden")]] void prepare_process(std::uintptr_t bias,
                                                   const std::uintptr_t* stack) noexcept {
    const std::uintptr_t page_size = auxiliary_value(stack, AT_PAGESZ);
    if (page_size == 0) {
        stop("04-date: the system gave no page size\n");
    }
    protect_relocated(bias, page_size);
    for (auto* const* constructor = __init_array_start; constructor != __init_array_end;
         ++constructor) {
        (*constructor)();
    }
}

}  // extern "C"
