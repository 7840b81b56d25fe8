// SPDX-License-Identifier: MIT
// Each form tests a whole block of bytes at once and finds the first byte that ends the run only
// in the block where it stands; the bytes short of a whole block are tested one at a time.
#include "byte_runs.hpp"

#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <byte_kind kind>
std::size_t byte_by_byte(std::string_view bytes, std::size_t at) noexcept {
    while (at < bytes.size() && is_of(kind, static_cast<unsigned char>(bytes[at]))) {
        ++at;
    }
    return at;
}

// In a word, each byte's top bit answers for that byte. The low seven bits are added to with no
// carry out of the byte, and the top bit of the byte itself is tested apart.
constexpr std::uint64_t each_byte = 0x0101010101010101U;
constexpr std::uint64_t top_bits = each_byte * 0x80U;
constexpr std::uint64_t low_bits = each_byte * 0x7fU;

// Top bit set where the byte lies below 0x80 and at least `least` (1 to 0x80) in its low bits.
template <unsigned least>
constexpr std::uint64_t at_least(std::uint64_t word) noexcept {
    return ((word & low_bits) + each_byte * (0x80U - least)) & ~word & top_bits;
}

template <unsigned char value>
constexpr std::uint64_t equal_to(std::uint64_t word) noexcept {
    const std::uint64_t differ = word ^ (each_byte * value);
    return ~(((differ & low_bits) + low_bits) | differ) & top_bits;
}

template <byte_kind kind>
constexpr std::uint64_t members(std::uint64_t word) noexcept {
    if constexpr (kind == byte_kind::space) {
        return equal_to<' '>(word) | (at_least<'\t'>(word) & ~at_least<'\r' + 1>(word));
    } else if constexpr (kind == byte_kind::zero) {
        return equal_to<'0'>(word);
    } else {
        return at_least<'0'>(word) & ~at_least<'9' + 1>(word);
    }
}

template <byte_kind kind>
std::size_t by_words(std::string_view bytes) noexcept {
    std::size_t at = 0;
    for (; bytes.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (const std::uint64_t others = ~members<kind>(word) & top_bits; others != 0) {
            // The first byte in memory is the lowest on a little-endian machine.
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(others)
                                                                       : std::countl_zero(others);
            return at + static_cast<std::size_t>(bit) / 8U;
        }
    }
    return byte_by_byte<kind>(bytes, at);
}

#if defined(__SSE2__)
// SSE2 compares bytes as signed: shifted so that `least` is the lowest signed value, the range
// is one comparison.
__m128i within(__m128i bytes, char least, char most) noexcept {
    constexpr int lowest = -128;
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(lowest - least)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(lowest + most - least + 1)));
}

template <byte_kind kind>
__m128i members(__m128i bytes) noexcept {
    if constexpr (kind == byte_kind::space) {
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), within(bytes, '\t', '\r'));
    } else if constexpr (kind == byte_kind::zero) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'));
    } else {
        return within(bytes, '0', '9');
    }
}

__m128i vector_at(std::string_view bytes, std::size_t at) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
}

constexpr std::size_t vector_size = sizeof(__m128i);
constexpr std::size_t block_size = 4 * vector_size;  // keeps the loads ahead of the tests
constexpr int all_lanes = 0xffff;

// Whether every byte of the block at `at` passes `test`, which marks the bytes that pass.
template <typename Test>
bool whole_block(std::string_view bytes, std::size_t at, Test test) noexcept {
    const __m128i passed = _mm_and_si128(
        _mm_and_si128(test(vector_at(bytes, at)), test(vector_at(bytes, at + vector_size))),
        _mm_and_si128(test(vector_at(bytes, at + 2 * vector_size)),
                      test(vector_at(bytes, at + 3 * vector_size))));
    return _mm_movemask_epi8(passed) == all_lanes;
}

template <byte_kind kind>
bool block_of(std::string_view bytes, std::size_t at) noexcept {
    if constexpr (kind == byte_kind::space) {
        // Most runs of white space are blanks alone, which take one comparison a byte.
        if (whole_block(bytes, at,
                        [](__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')); })) {
            return true;
        }
    }
    return whole_block(bytes, at, [](__m128i v) { return members<kind>(v); });
}

template <byte_kind kind>
std::size_t by_vectors(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (bytes.size() - at >= block_size && block_of<kind>(bytes, at)) {
        at += block_size;
    }
    // The run ends in this block, or less than a block is left: a vector at a time from here.
    for (; bytes.size() - at >= vector_size; at += vector_size) {
        if (const int lanes = _mm_movemask_epi8(members<kind>(vector_at(bytes, at)));
            lanes != all_lanes) {
            return at + static_cast<std::size_t>(std::countr_one(static_cast<unsigned>(lanes)));
        }
    }
    return byte_by_byte<kind>(bytes, at);
}
#endif

template <byte_kind kind>
using known = std::integral_constant<byte_kind, kind>;

// Calls `measure` with the kind as a type, so that each kind's test is compiled into its loop.
template <typename Measure>
std::size_t for_kind(byte_kind kind, Measure measure) noexcept {
    switch (kind) {
        case byte_kind::space:
            return measure(known<byte_kind::space>{});
        case byte_kind::zero:
            return measure(known<byte_kind::zero>{});
        case byte_kind::digit:
            return measure(known<byte_kind::digit>{});
    }
    return 0;
}

}  // namespace

std::size_t run_length_by_words(byte_kind kind, std::string_view bytes) noexcept {
    return for_kind(kind, [&](auto of) { return by_words<decltype(of)::value>(bytes); });
}

#if defined(__SSE2__)
std::size_t run_length_by_vectors(byte_kind kind, std::string_view bytes) noexcept {
    return for_kind(kind, [&](auto of) { return by_vectors<decltype(of)::value>(bytes); });
}
#endif

std::size_t run_length(byte_kind kind, std::string_view bytes) noexcept {
#if defined(__SSE2__)
    return run_length_by_vectors(kind, bytes);
#else
    return run_length_by_words(kind, bytes);
#endif
}
