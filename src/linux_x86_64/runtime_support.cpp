// SPDX-License-Identifier: MIT
// The functions that compiled code calls without naming them, for the program that carries no
// C library: the memory functions (bcmp too, which clang calls), strlen for a text measured at
// run time, and what stack protection and the standard library's checked builds call when a
// check fails.
#include <cstddef>
#include <emmintrin.h>

extern "C" {

// A frame whose guard was overwritten ends the process on the spot.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler calls it
[[noreturn]] void __stack_chk_fail() noexcept {
    __builtin_trap();
}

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

// The reader compares what it consumed of a pipe with what it had looked at, all of it equal
// unless another reader came between: a block of four vectors a turn while they are equal, since
// one test of a block costs what one of a vector does, then a vector at a time and byte by byte
// from the vector where they differ.
int memcmp(const void* left, const void* right, std::size_t size) noexcept {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    const auto equal_at = [&](std::size_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
    };
    constexpr std::size_t vector = sizeof(__m128i);
    constexpr int all_lanes = 0xffff;
    std::size_t i = 0;
    for (; size - i >= 4 * vector; i += 4 * vector) {
        const __m128i block =
            _mm_and_si128(_mm_and_si128(equal_at(i), equal_at(i + vector)),
                          _mm_and_si128(equal_at(i + 2 * vector), equal_at(i + 3 * vector)));
        if (_mm_movemask_epi8(block) != all_lanes) {
            break;
        }
    }
    for (; size - i >= vector && _mm_movemask_epi8(equal_at(i)) == all_lanes; i += vector) {
    }
    for (; i < size; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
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
