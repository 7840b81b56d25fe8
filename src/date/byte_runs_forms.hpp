// SPDX-License-Identifier: MIT
// What every form of measuring a run shares: the bytes short of a whole block, tested one at a
// time, and each kind made a type, so that its test is compiled into the form's loop.
#pragma once

#include "byte_runs.hpp"

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace byte_runs {

template <byte_kind kind>
std::size_t byte_by_byte(std::string_view bytes, std::size_t at) noexcept {
    while (at < bytes.size() && is_of(kind, static_cast<unsigned char>(bytes[at]))) {
        ++at;
    }
    return at;
}

template <byte_kind kind>
using kind_constant = std::integral_constant<byte_kind, kind>;

// Calls `measure` with the kind as a type, so that each kind's test is compiled into its loop.
template <typename Measure>
std::size_t for_kind(byte_kind kind, Measure measure) noexcept {
    switch (kind) {
        case byte_kind::space:
            return measure(kind_constant<byte_kind::space>{});
        case byte_kind::zero:
            return measure(kind_constant<byte_kind::zero>{});
        case byte_kind::digit:
            return measure(kind_constant<byte_kind::digit>{});
    }
    return 0;
}

// The run's length where it ends within the whole AVX2 vectors of `bytes`, of
// `wide_vector_width` bytes, else their size; only where wide_vectors_usable(). Its own file is
// built for AVX2, and shares no code with others.
constexpr std::size_t wide_vector_width = 32;
[[nodiscard]] std::size_t in_wide_vectors(byte_kind kind, const char* bytes,
                                          std::size_t size) noexcept;

}  // namespace byte_runs
