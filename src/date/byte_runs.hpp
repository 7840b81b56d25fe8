// SPDX-License-Identifier: MIT
// Measures runs of bytes of one kind many bytes at a time, for the scanner's long runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class byte_kind : std::uint8_t {
    space,  // the C locale's white space: ' ', '\t', '\n', '\v', '\f', '\r'
    zero,   // '0'
    digit,  // '0' to '9'
};

// Whether `byte` is of `kind`.
[[nodiscard]] constexpr bool is_of(byte_kind kind, unsigned char byte) noexcept {
    switch (kind) {
        case byte_kind::space:
            // The C locale's; the program never changes the locale.
            return byte == ' ' || (byte >= '\t' && byte <= '\r');
        case byte_kind::zero:
            return byte == '0';
        case byte_kind::digit:
            return byte >= '0' && byte <= '9';
    }
    return false;
}

// How many bytes at the front of `bytes` are of `kind`: bytes.size() when all of them are.
// Measured in the form that the build chose for the target: sixteen bytes at a time in SSE2
// vectors where it has them (a long run thirty-two at a time in AVX2 where the processor has
// them), else a word at a time.
[[nodiscard]] std::size_t run_length(byte_kind kind, std::string_view bytes) noexcept;

#if DATE_WIDE_VECTORS
// Where the target has SSE2, the two forms that run_length chooses from, so that each is checked
// whichever it chose: the run measured in SSE2 vectors; whether the processor has AVX2, asked of
// it once; and the run measured in AVX2 vectors where it has, the form for long runs.
[[nodiscard]] std::size_t run_length_by_vectors(byte_kind kind, std::string_view bytes) noexcept;
[[nodiscard]] bool wide_vectors_usable() noexcept;
[[nodiscard]] std::size_t run_length_by_wide_vectors(byte_kind kind,
                                                     std::string_view bytes) noexcept;
#endif

// The same, eight bytes at a time in a machine word: the form of every machine, built on each,
// so that it is checked where run_length is the vectors' too.
[[nodiscard]] std::size_t run_length_by_words(byte_kind kind, std::string_view bytes) noexcept;
