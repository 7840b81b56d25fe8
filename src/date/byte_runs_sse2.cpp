// SPDX-License-Identifier: MIT
// Runs measured sixteen bytes at a time in SSE2 vectors, four of them a turn, where the target
// has SSE2 (x86-64's baseline): the scanner's form there. The first byte that ends the run is
// found only in the vector where it stands.
#include "byte_runs.hpp"
#include "byte_runs_forms.hpp"

#include <bit>
#include <emmintrin.h>

namespace {

using byte_runs::byte_by_byte;

// The lanes whose byte lies from `least` to `most`. SSE2 compares bytes as signed: shifted so
// that `least` is the lowest signed value, the range is one comparison.
__m128i lanes_in_range(__m128i bytes, char least, char most) noexcept {
    constexpr int lowest = -128;
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(lowest - least)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(lowest + most - least + 1)));
}

template <byte_kind kind>
__m128i members(__m128i bytes) noexcept {
    if constexpr (kind == byte_kind::space) {
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                            lanes_in_range(bytes, '\t', '\r'));
    } else if constexpr (kind == byte_kind::zero) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'));
    } else {
        return lanes_in_range(bytes, '0', '9');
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

}  // namespace

std::size_t run_length(byte_kind kind, std::string_view bytes) noexcept {
    return byte_runs::for_kind(kind,
                               [&](auto of) { return by_vectors<decltype(of)::value>(bytes); });
}
