// SPDX-License-Identifier: MIT
// Runs measured sixteen bytes at a time in SSE2 vectors, x86-64's baseline: the scanner's form
// there, but for long runs on a processor with AVX2, which measures them twice as wide.
#include "byte_runs.hpp"
#include "byte_runs_forms.hpp"
#include "byte_runs_vectors.hpp"

#include <algorithm>
#include <bit>
#include <cpuid.h>
#include <cstdint>
#include <emmintrin.h>

namespace {

using byte_runs::byte_by_byte;

struct sse2 {
    using type = __m128i;
    static constexpr std::size_t width = sizeof(type);
    static constexpr unsigned all_lanes = 0xffffU;
    static type load(const char* at) noexcept {
        return _mm_loadu_si128(reinterpret_cast<const type*>(at));
    }
    static type splat(char byte) noexcept { return _mm_set1_epi8(byte); }
    static type add(type a, type b) noexcept { return _mm_add_epi8(a, b); }
    static type equal(type a, type b) noexcept { return _mm_cmpeq_epi8(a, b); }
    static type less(type a, type b) noexcept { return _mm_cmplt_epi8(a, b); }
    static type either(type a, type b) noexcept { return _mm_or_si128(a, b); }
    static type both(type a, type b) noexcept { return _mm_and_si128(a, b); }
    static unsigned lanes(type v) noexcept { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
    static std::size_t first_clear(unsigned lanes) noexcept {
        return static_cast<std::size_t>(std::countr_one(lanes));
    }
};

template <byte_kind kind>
std::size_t by_vectors(std::string_view bytes) noexcept {
    const std::size_t at = byte_runs::in_whole_vectors<sse2, kind>(bytes.data(), bytes.size());
    return byte_runs::ended_in_whole_vectors(at, bytes.size(), sse2::width)
               ? at
               : byte_by_byte<kind>(bytes, at);
}

// The processor has AVX2 and the system saves its registers (the XCR0 bits of SSE and AVX
// state).
bool ask_for_wide_vectors() noexcept {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
        return false;
    }
    unsigned low = 0;
    unsigned high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned sse_and_avx_state = 0x6;
    return (low & sse_and_avx_state) == sse_and_avx_state &&
           __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

enum class answer : std::uint8_t { yes, no, unasked };
// cpuid traps to the hypervisor on a virtual machine, where it costs about what a short input
// does: it is asked once, and only once a run has proved long. Not zero at first, so that it lies
// with the initialised data, in a page that start-up touches anyway, and not in a page of its
// own after the static buffers: each page touched is a page fault.
answer wide_vectors = answer::unasked;
constexpr std::size_t long_run = std::size_t{64} * 1024;

}  // namespace

std::size_t run_length_by_vectors(byte_kind kind, std::string_view bytes) noexcept {
    return byte_runs::for_kind(kind,
                               [&](auto of) { return by_vectors<decltype(of)::value>(bytes); });
}

bool wide_vectors_usable() noexcept {
    if (wide_vectors == answer::unasked) {
        wide_vectors = ask_for_wide_vectors() ? answer::yes : answer::no;
    }
    return wide_vectors == answer::yes;
}

std::size_t run_length_by_wide_vectors(byte_kind kind, std::string_view bytes) noexcept {
    const std::size_t at = byte_runs::in_wide_vectors(kind, bytes.data(), bytes.size());
    if (byte_runs::ended_in_whole_vectors(at, bytes.size(), byte_runs::wide_vector_width)) {
        return at;
    }
    return at + run_length_by_vectors(kind, {bytes.data() + at, bytes.size() - at});
}

std::size_t run_length(byte_kind kind, std::string_view bytes) noexcept {
    std::size_t head = 0;
    if (wide_vectors == answer::unasked) {
        head = run_length_by_vectors(kind, {bytes.data(), std::min(bytes.size(), long_run)});
        if (head < long_run) {
            return head;
        }
    }
    const std::string_view rest(bytes.data() + head, bytes.size() - head);
    return head + (wide_vectors_usable() ? run_length_by_wide_vectors(kind, rest)
                                         : run_length_by_vectors(kind, rest));
}
