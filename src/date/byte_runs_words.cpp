// SPDX-License-Identifier: MIT
// Runs measured eight bytes at a time in a machine word, on every machine: each word's bytes are
// tested at once, and the first byte that ends the run is found only in the word where it stands.
#include "byte_runs.hpp"
#include "byte_runs_forms.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using byte_runs::byte_by_byte;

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

}  // namespace

std::size_t run_length_by_words(byte_kind kind, std::string_view bytes) noexcept {
    return byte_runs::for_kind(kind, [&](auto of) { return by_words<decltype(of)::value>(bytes); });
}
