// SPDX-License-Identifier: MIT
// Runs measured thirty-two bytes at a time in AVX2 vectors, for long runs where the processor
// has them. Built for AVX2, this file defines nothing that another file might share and so run
// where AVX2 is missing: its vectors' type is its own, and it uses no inline function of the
// standard library.
#include "byte_runs_forms.hpp"
#include "byte_runs_vectors.hpp"

#include <immintrin.h>

namespace {

struct avx2 {
    using type = __m256i;
    static constexpr std::size_t width = sizeof(type);
    static_assert(width == byte_runs::wide_vector_width);
    static constexpr unsigned all_lanes = 0xffffffffU;
    static type load(const char* at) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const type*>(at));
    }
    static type splat(char byte) noexcept { return _mm256_set1_epi8(byte); }
    static type add(type a, type b) noexcept { return _mm256_add_epi8(a, b); }
    static type equal(type a, type b) noexcept { return _mm256_cmpeq_epi8(a, b); }
    static type less(type a, type b) noexcept { return _mm256_cmpgt_epi8(b, a); }
    static type either(type a, type b) noexcept { return _mm256_or_si256(a, b); }
    static type both(type a, type b) noexcept { return _mm256_and_si256(a, b); }
    static unsigned lanes(type v) noexcept {
        return static_cast<unsigned>(_mm256_movemask_epi8(v));
    }
    static std::size_t first_clear(unsigned lanes) noexcept {
        return static_cast<std::size_t>(__builtin_ctz(~lanes));
    }
};

}  // namespace

std::size_t byte_runs::in_wide_vectors(byte_kind kind, const char* bytes,
                                       std::size_t size) noexcept {
    return for_kind(
        kind, [&](auto of) { return in_whole_vectors<avx2, decltype(of)::value>(bytes, size); });
}
