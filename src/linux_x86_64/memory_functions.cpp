// SPDX-License-Identifier: MIT
// The memory functions that compiled code calls without naming them, for the program that
// carries no C library, in x86-64's string instructions (bcmp, in ../linux/runtime_support.cpp,
// is memcmp's).
#include <cstddef>
#include <emmintrin.h>

extern "C" {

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

}  // extern "C"
