// SPDX-License-Identifier: MIT
// What the program's own start-up does once the entry has relocated it and set the thread
// pointer: ordinary code, so any compiler flag may apply to it.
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

namespace {

template <typename T>
T* at(std::uintptr_t address) noexcept {
    return reinterpret_cast<T*>(address);  // NOLINT(performance-no-int-to-ptr)
}

// x86-64 has one base page size.
constexpr std::uintptr_t page_size = 4096;

// Once relocated, what RELRO covers is made read-only, as the C library's start-up leaves it; a
// program whose pointers stay writable does not run.
void protect_relocated(std::uintptr_t bias) noexcept {
    const auto* header = at<const Elf64_Phdr>(reinterpret_cast<std::uintptr_t>(&__ehdr_start) +
                                              __ehdr_start.e_phoff);
    for (const Elf64_Phdr* end = header + __ehdr_start.e_phnum; header != end; ++header) {
        if (header->p_type == PT_GNU_RELRO) {
            const std::uintptr_t first = (bias + header->p_vaddr) & ~(page_size - 1);
            const std::uintptr_t last =
                (bias + header->p_vaddr + header->p_memsz) & ~(page_size - 1);
            if (sys::system_call(SYS_mprotect, static_cast<long>(first),
                                 static_cast<long>(last - first), PROT_READ) != 0) {
                constexpr std::string_view refused =
                    "04-date: the system refused to make relocated data read-only\n";
                stop_start_up(refused.data(), refused.size());
            }
        }
    }
}

}  // namespace

extern "C" {

// Called by the entry before main, with how far the program was moved from its link address.
[[gnu::visibility("hidden")]] void prepare_process(std::uintptr_t bias) noexcept {
    protect_relocated(bias);
    for (auto* const* constructor = __init_array_start; constructor != __init_array_end;
         ++constructor) {
        (*constructor)();
    }
}

}  // extern "C"
