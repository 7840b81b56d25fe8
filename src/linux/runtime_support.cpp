// SPDX-License-Identifier: MIT
// The functions that compiled code calls without naming them, for the program that carries no
// C library, that every architecture writes alike: bcmp (which clang calls), strlen for a text
// measured at run time, and what stack protection and the standard library's checked builds
// call when a check fails. The memory functions are each architecture's own.
#include <cstddef>

extern "C" {

// The architecture's own, with the memory functions.
int memcmp(const void* left, const void* right, std::size_t size) noexcept;

// A frame whose guard was overwritten ends the process on the spot.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler calls it
[[noreturn]] void __stack_chk_fail() noexcept {
    __builtin_trap();
}

// clang calls it for a memcmp whose result is only compared with zero.
int bcmp(const void* left, const void* right, std::size_t size) noexcept {
    return memcmp(left, right, size);
}

std::size_t strlen(const char* text) noexcept {
    std::size_t size = 0;
    while (text[size] != '\0') {
        ++size;
    }
    return size;
}

}  // extern "C"

// A failed assertion of the standard library's checked builds (_GLIBCXX_ASSERTIONS, as
// distributions build) ends the process on the spot, as a broken guard does.
namespace std {  // NOLINT(cert-dcl58-cpp): the standard library declares it there
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
[[noreturn]] void __glibcxx_assert_fail(const char* /*file*/, int /*line*/,
                                        const char* /*function*/,
                                        const char* /*condition*/) noexcept {
    __builtin_trap();
}
}  // namespace std
