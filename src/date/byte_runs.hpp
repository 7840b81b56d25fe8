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
[[nodiscard]] std::size_t run_length(byte_kind kind, std::string_view bytes) noexcept;

// The forms that run_length chooses between, each whole on its own so that both are checked on
// every machine: eight bytes in a machine word, and sixteen in an SSE2 vector where there is one.
[[nodiscard]] std::size_t run_length_by_words(byte_kind kind, std::string_view bytes) noexcept;
#if defined(__SSE2__)
[[nodiscard]] std::size_t run_length_by_vectors(byte_kind kind, std::string_view bytes) noexcept;
#endif
